/*
 * Exercises MIDIMappingManager, which keeps CC numbers (as string keys) mapped to a target route
 * and an optional source id, and saves them as JSON data under "midiMappings" in the defaults
 * store. Setting a learning target makes the next routed control get assigned to that target
 * instead of moving anything. Tests cover the one-number-per-target and one-target-per-number
 * rule, binding to a source, binding of unbound mappings on first hardware use, reading back after
 * restart, migration from an older dictionary form, refusal of unreadable stored values, and fader
 * scaling. The fixture reads the raw stored JSON so tests can compare exactly what was saved.
 */
#include "remote/MIDIMappingManager.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include "TestEnvironment.h"

namespace quellor {
namespace {

// Two sources with the flag set and one without; the third is the one the binding tests treat as
// virtual.
const MIDISource kControllerA{100, true};
const MIDISource kControllerB{200, true};
const MIDISource kSoftware{300, false};

class MIDIMappingManagerTest : public test::QuellorTest {
protected:
    // Parses the saved data; absent data gives an empty object so it compares equal to an empty
    // expectation.
    QJsonObject stored() const {
        auto data = defaults_->dataValue("midiMappings");
        return data ? QJsonDocument::fromJson(*data).object() : QJsonObject();
    }
    // Builds the expected object from JSON text; input that is not a JSON object gives an empty
    // object.
    static QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }
};

TEST_F(MIDIMappingManagerTest, LearningGivesOneNumberPerTargetAndOneTargetPerNumber) {
    MIDIMappingManager m(defaults());
    // A direct assignment, made without learning, that the learning below displaces.
    m.assign(7, kControllerA, "com.example.player");
    QSignalSpy learning(&m, &MIDIMappingManager::learningTargetChanged);

    m.setLearningTarget("bus:main");
    // Setting the same target a second time emits no further signal, so the count stays 1.
    m.setLearningTarget("bus:main");
    EXPECT_EQ(learning.count(), 1);
    // During learning this call assigns CC 7 from controller A to bus:main, returns nothing and
    // clears the target (the second signal), replacing the earlier player mapping on 7.
    EXPECT_FALSE(m.routeForControl(7, kControllerA)) << "learning moves nothing";
    EXPECT_FALSE(m.learningTarget());
    EXPECT_EQ(learning.count(), 2);
    EXPECT_EQ(m.mappings(), (MIDIMappingManager::Mappings{{"7", {"bus:main", 100}}}));
    EXPECT_TRUE(logs.contains("MIDIMappingManager", LogLevel::Info, "Määritetty MIDI CC 7 (lähde 100) -> bus:main"));

    m.setLearningTarget("bus:main");
    // Learning bus:main again with CC 9 from controller B drops its CC 7 mapping, so the target
    // keeps one number.
    m.routeForControl(9, kControllerB);
    EXPECT_EQ(m.mappings(), (MIDIMappingManager::Mappings{{"9", {"bus:main", 200}}}));
    EXPECT_EQ(m.ccNumber("bus:main"), 9);
    // The player target lost its number when CC 7 was reassigned, so the reverse lookup finds
    // nothing.
    EXPECT_FALSE(m.ccNumber("com.example.player"));

    // Learnt from OSC: no source, unbound.
    m.setLearningTarget("cue:com.example.player");
    // A control with no source is stored unbound; the log shows its source as 0.
    m.routeForControl(12, std::nullopt);
    EXPECT_EQ(m.mappings().at("12"), (MIDIMapping{"cue:com.example.player", std::nullopt}));
    EXPECT_TRUE(logs.contains("MIDIMappingManager", LogLevel::Info,
                              "Määritetty MIDI CC 12 (lähde 0) -> cue:com.example.player"));

    // Clearing by target removes CC 9; the saved JSON is rewritten and the unbound entry carries
    // no sourceID key.
    m.clearMapping("bus:main");
    EXPECT_EQ(m.count(), 1u);
    EXPECT_EQ(stored(), object(R"({"12": {"target": "cue:com.example.player"}})"));
}

TEST_F(MIDIMappingManagerTest, AControlMovesItsTargetOnlyFromItsOwnSource) {
    MIDIMappingManager m(defaults());
    m.assign(7, kControllerA, "bus:main");
    // A bound mapping answers its own source, and any caller that passes no source, but not
    // another controller.
    EXPECT_EQ(m.routeForControl(7, kControllerA), "bus:main");
    EXPECT_FALSE(m.routeForControl(7, kControllerB));
    EXPECT_EQ(m.routeForControl(7, std::nullopt), "bus:main") << "an OSC control has no source";
    EXPECT_FALSE(m.routeForControl(8, kControllerA));
}

TEST_F(MIDIMappingManagerTest, AnUnboundMappingBindsToTheFirstHardwareSourceThatUsesIt) {
    MIDIMappingManager m(defaults());
    // Unbound: any hardware source may claim it.
    m.assign(7, std::nullopt, "system_output");
    EXPECT_EQ(m.target(7, std::nullopt), "system_output");
    // A source without the flag gets no target and leaves the mapping unbound.
    EXPECT_FALSE(m.target(7, kSoftware));
    EXPECT_EQ(m.mappings().at("7").sourceID, std::nullopt) << "a virtual source binds nothing";

    QSignalSpy changed(&m, &MIDIMappingManager::mappingsChanged);
    // The first hardware use binds CC 7 to 200, emits one mappingsChanged, saves and logs the
    // binding.
    EXPECT_EQ(m.target(7, kControllerB), "system_output");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(), object(R"({"7": {"target": "system_output", "sourceID": 200}})"));
    EXPECT_TRUE(logs.contains("MIDIMappingManager", LogLevel::Info, "MIDI CC 7 sidottu lähteeseen 200"));
    // Once bound to 200, controller A no longer reaches the target.
    EXPECT_FALSE(m.target(7, kControllerA));
}

TEST_F(MIDIMappingManagerTest, MappingsAreReadBackAfterARestart) {
    {
        // Scoped so the manager is gone before the store is read; each assign has already been
        // saved.
        MIDIMappingManager m(defaults());
        m.assign(7, kControllerA, "bus:main");
        // A negative source id is saved and read back as is.
        m.assign(64, MIDISource{-5, true}, "device:USB-1234");
        m.assign(1, std::nullopt, "transport:record");
    }
    EXPECT_EQ(stored(), object(R"({"7": {"target": "bus:main", "sourceID": 100},
                                   "64": {"target": "device:USB-1234", "sourceID": -5},
                                   "1": {"target": "transport:record"}})"));
    MIDIMappingManager again(defaults());
    EXPECT_EQ(again.mappings(), (MIDIMappingManager::Mappings{{"7", {"bus:main", 100}},
                                                              {"64", {"device:USB-1234", -5}},
                                                              {"1", {"transport:record", std::nullopt}}}));
    EXPECT_EQ(again.routeForControl(7, kControllerA), "bus:main");
}

TEST_F(MIDIMappingManagerTest, TheOlderDictionaryIsMigratedOnceAndBindsOnFirstUse) {
    // The older form: a plain dictionary from number to target with no source.
    defaults().setDictionary("midiMappings", {{"7", "system_output"}, {"9", "bus:phones"}});
    {
        // Construction converts it to the JSON form with every entry unbound and logs how many
        // were converted.
        MIDIMappingManager m(defaults());
        EXPECT_EQ(m.mappings(), (MIDIMappingManager::Mappings{{"7", {"system_output", std::nullopt}},
                                                              {"9", {"bus:phones", std::nullopt}}}));
        EXPECT_EQ(stored(), object(R"({"7": {"target": "system_output"}, "9": {"target": "bus:phones"}})"));
        EXPECT_TRUE(logs.contains("MIDIMappingManager", LogLevel::Info,
                                  "Migratoitu 2 MIDI-kartoitusta lähdetietoiseen muotoon"));
        // This first use binds CC 7 to controller A and saves it, which the second manager reads
        // as source 100.
        EXPECT_EQ(m.routeForControl(7, kControllerA), "system_output");
    }
    MIDIMappingManager again(defaults());
    EXPECT_EQ(again.mappings().at("7"), (MIDIMapping{"system_output", 100}));
    // The migration line appears once in total: the second manager finds the new form and converts
    // nothing.
    EXPECT_EQ(logs.count("Migratoitu 2 MIDI-kartoitusta lähdetietoiseen muotoon"), 1);
}

TEST_F(MIDIMappingManagerTest, UnreadableStoredMappingsGiveNoneAndStayUntilTheNextSave) {
    struct Case {
        const char* name;
        QVariant value;
        // Left empty where the case must log nothing at all.
        QString logged = {};  // a value of another type is said once
    };
    const std::vector<Case> cases = {
        {"not JSON", QByteArray("{\"7\": {\"target\"")},
        {"JSON array", QByteArray("[]")},
        {"target not a string", QByteArray(R"({"7": {"target": 7}})")},
        {"target missing", QByteArray(R"({"7": {"sourceID": 1}})")},
        {"sourceID a string", QByteArray(R"({"7": {"target": "bus:main", "sourceID": "100"}})")},
        {"sourceID a fraction", QByteArray(R"({"7": {"target": "bus:main", "sourceID": 1.5}})")},
        {"sourceID beyond 32 bits", QByteArray(R"({"7": {"target": "bus:main", "sourceID": 4294967296}})")},
        {"older dictionary with a non-string", QVariantMap{{"7", "bus:main"}, {"8", 3}}},
        {"a plain string", QString("bus:main"), "Ignoring \"midiMappings\": it holds text where data belongs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stores the raw value, whatever its type, for the manager to read at construction.
        defaults().setValue("midiMappings", c.value);
        logs.clear();
        MIDIMappingManager m(defaults());
        EXPECT_EQ(m.count(), 0u);
        // The unreadable value is left in the store untouched; the manager does not overwrite it
        // at load.
        EXPECT_EQ(defaults().value("midiMappings"), c.value);
        // Only the plain-string case logs; every other unreadable form gives no mappings silently.
        if (c.logged.isEmpty()) EXPECT_TRUE(logs.records().empty());
        else EXPECT_TRUE(logs.count(c.logged) == 1) << c.logged.toStdString();
    }
    // A null sourceID is an absent one.
    defaults().setData("midiMappings", R"({"7": {"target": "bus:main", "sourceID": null}})");
    EXPECT_EQ(MIDIMappingManager(defaults()).mappings().at("7"), (MIDIMapping{"bus:main", std::nullopt}));
}

// faderValue divides by 127 and clamps to 0...1: 64 gives 64/127, 200 gives 1.0 and -5 gives 0.0.
// Exact float equality holds because the expectation uses the same division.
TEST(MIDIMappingFaderValue, ClampsAndScales) {
    const std::vector<std::pair<int, float>> cases = {
        {127, 1.0f}, {64, 64.0f / 127.0f}, {0, 0.0f}, {200, 1.0f}, {-5, 0.0f}};
    for (auto [midi, fader] : cases) EXPECT_EQ(MIDIMappingManager::faderValue(midi), fader) << midi;
}

}  // namespace
}  // namespace quellor
