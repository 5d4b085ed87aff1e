/*
 * Exercises MIDIManager against a FakeMIDIService, with a fixture whose control-change callback
 * records each CC and whether it ran on the main thread. Tests add, remove and fail fake sources,
 * fire service notifications and send raw packets. They then run the test scheduler's pending
 * work, because reconnection after a notification and CC delivery are both posted to the main
 * thread rather than done inside the service call. Assertions compare connected sources, the
 * fake's recorded calls and connections, and captured log lines. One test builds on the real
 * AlsaMIDIService and skips where a sequencer device exists, and the last wires MIDIMappingManager
 * learning into the CC callback.
 */
#include "remote/MIDIManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <thread>

#include "TestEnvironment.h"
#include "platform/AlsaMIDIService.h"
#include "platform/FakeMIDIService.h"
#include "remote/MIDIMappingManager.h"

namespace quellor {
namespace {

using Call = FakeMIDIService::Call;

// One recorded CC callback; the defaulted equality lets a whole vector of them be compared in one
// assertion.
struct Received {
    int number;
    int value;
    MIDISource source;
    // Computed inside the callback by comparing the current thread with the application's thread,
    // so a test can prove delivery was moved off the service thread.
    bool onMainThread;
    bool operator==(const Received&) const = default;
};

class MIDIManagerTest : public test::QuellorTest {
protected:
    // Sources added to the fake before this call are connected during construction, so tests that
    // add them first need no runPending. The callback is installed only after construction, and
    // tests may overwrite it with their own.
    std::unique_ptr<MIDIManager> start() {
        auto m = std::make_unique<MIDIManager>(fake);
        // Captures this, so records land in the fixture's vector, which lives as long as the test
        // body.
        m->onControlChangeReceived = [this](int number, int value, MIDISource source) {
            bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
            received.push_back({number, value, source, main});
        };
        return m;
    }
    // Runs the service's side on a thread of its own, as the sequencer does.
    template <class F>
    void onServiceThread(F fn) {
        // Starting and joining at once keeps the calls synchronous for the test while making them
        // come from a thread other than the main one.
        std::thread t(fn);
        t.join();
    }
    // Counts exact matches of the whole text, used to check a line was logged a given number of
    // times.
    int logged(const QString& text) const { return logs.count(text); }

    FakeMIDIService fake;
    std::vector<Received> received;
};

TEST_F(MIDIManagerTest, ConnectsHardwareAndVirtualSourcesAtStart) {
    // Both sources exist before start(), so the constructor connects them and logs the count of 2.
    auto keys = fake.addSource(100, true);
    auto software = fake.addSource(200, false);
    auto manager = start();

    EXPECT_EQ(fake.clientName(), "QuellorMIDIClient");
    EXPECT_EQ(fake.portName(), "QuellorMIDIInputPort");
    EXPECT_NE(manager->client(), 0u);
    EXPECT_NE(manager->port(), 0u);
    // Keyed by source id, each mapped to the endpoint reference the fake handed out.
    EXPECT_EQ(manager->connectedSources(), (std::map<std::int32_t, MIDIService::Ref>{{100, keys}, {200, software}}));
    // Each endpoint is connected with the reference derived from its MIDISource (id and flag),
    // which lets an incoming packet be attributed to its source.
    EXPECT_EQ(fake.connections(), (std::map<MIDIService::Ref, std::uint64_t>{
                                      {keys, MIDISource{100, true}.connectionReference()},
                                      {software, MIDISource{200, false}.connectionReference()}}));
    EXPECT_TRUE(logs.contains("MIDIManager", LogLevel::Info, "Connecting MIDI sources, count: 2"));

    // Releasing the manager disposes of both the port and the client in the fake.
    manager.reset();
    EXPECT_FALSE(fake.hasPort());
    EXPECT_FALSE(fake.hasClient());
}

TEST_F(MIDIManagerTest, FollowsSourcesThatComeGoAndComeBack) {
    auto manager = start();
    auto keys = fake.addSource(100, true);
    // A source announced after start is only connected once the posted work runs on the main
    // thread.
    EXPECT_TRUE(manager->connectedSources().empty()) << "connecting waits for the main thread";
    scheduler().runPending();
    EXPECT_EQ(manager->connectedSources(), (std::map<std::int32_t, MIDIService::Ref>{{100, keys}}));

    // Unplugged, plugged in again: same id, new endpoint. The reappearance is announced before
    // the main thread has caught up with the removal.
    fake.removeSource(keys);
    auto again = fake.addSource(100, true);
    // Clearing the call log leaves only what the single pending pass does, so its order can be
    // checked.
    fake.clearCalls();
    scheduler().runPending();
    // One pass sees both the removal and the re-add under id 100: it disconnects the stale
    // endpoint before connecting the new one.
    EXPECT_EQ(fake.calls(), (std::vector<Call>{{Call::Disconnect, keys}, {Call::Connect, again}}));
    EXPECT_EQ(manager->connectedSources(), (std::map<std::int32_t, MIDIService::Ref>{{100, again}}));
    EXPECT_TRUE(logs.contains("MIDIManager", LogLevel::Info, "MIDI source 100 went away; forgetting it"));

    // Removing the replacement logs the same line again, which is why the count below is 2.
    fake.removeSource(again);
    scheduler().runPending();
    EXPECT_TRUE(manager->connectedSources().empty());
    EXPECT_EQ(logged("MIDI source 100 went away; forgetting it"), 2);
}

TEST_F(MIDIManagerTest, OnlySetupAddAndRemoveNotificationsReconnect) {
    auto manager = start();
    // Added without an announcement, so only the explicit notify calls below decide whether
    // reconnection runs.
    auto keys = fake.addSource(100, true, /*announce=*/false);
    fake.notify(MIDIService::PropertyChanged);
    // A raw notification value outside the named constants, which like PropertyChanged leaves the
    // source unconnected.
    fake.notify(7);
    scheduler().runPending();
    EXPECT_TRUE(manager->connectedSources().empty());

    // SetupChanged triggers a reconnect pass that finds the unannounced source.
    fake.notify(MIDIService::SetupChanged);
    scheduler().runPending();
    EXPECT_EQ(manager->connectedSources(), (std::map<std::int32_t, MIDIService::Ref>{{100, keys}}));
}

TEST_F(MIDIManagerTest, DuplicateAndUnreadableIDs) {
    auto first = fake.addSource(100, true);
    // Same id 100 as the first source, with the other flag; it loses to the one added first.
    fake.addSource(100, false);
    auto noID = fake.addSource(std::nullopt, false);
    // Both id-less sources map to key 0, so only the first of them, noID, is kept.
    fake.addSource(std::nullopt, true);
    auto manager = start();
    // Of two sources with one id the first is connected; an unreadable id counts as 0.
    EXPECT_EQ(manager->connectedSources(), (std::map<std::int32_t, MIDIService::Ref>{{0, noID}, {100, first}}));
}

TEST_F(MIDIManagerTest, ASourceThatFailsToConnectIsTriedAgainAtTheNextNotification) {
    auto keys = fake.addSource(100, true);
    // Connecting this endpoint now returns -10; the manager logs the code with the source id and
    // does not record the source as connected.
    fake.failConnect(keys, -10);
    auto manager = start();
    EXPECT_TRUE(manager->connectedSources().empty());
    EXPECT_TRUE(logs.contains("MIDIManager", LogLevel::Error, "Virhe yhdistettäessä MIDI-lähteeseen 100: -10"));

    // A code of 0 makes connecting succeed again, so the next notification's pass connects the
    // source.
    fake.failConnect(keys, 0);
    fake.notify(MIDIService::SetupChanged);
    scheduler().runPending();
    EXPECT_EQ(manager->connectedSources(), (std::map<std::int32_t, MIDIService::Ref>{{100, keys}}));
}

TEST_F(MIDIManagerTest, WithoutAClientOrPortMIDIStaysOff) {
    struct Case {
        bool clientFails;
        const char* line;
        // Whether the fake still holds a client after construction, checked before the manager is
        // released.
        bool clientLeft;  // a client that was made and has to be disposed of at release
    };
    for (const Case& c : {Case{true, "MIDI-asiakkaan luonti epäonnistui: -4", false},
                          Case{false, "MIDI-syöteportin luonti epäonnistui: -4", true}}) {
        SCOPED_TRACE(c.line);
        // A fresh service per case keeps one case's injected failure and calls from reaching the
        // other.
        FakeMIDIService service;
        if (c.clientFails)
            service.failCreateClient(-4);
        else
            service.failCreatePort(-4);
        service.addSource(100, true);
        // Cleared just before construction so that the single-record check below counts only this
        // manager's failure line.
        logs.clear();
        auto manager = std::make_unique<MIDIManager>(service);
        EXPECT_TRUE(logs.contains("MIDIManager", LogLevel::Error, c.line));
        EXPECT_EQ(manager->port(), 0u);
        // When only the port fails, the created client stays until the manager is released; when
        // the client fails, none exists.
        EXPECT_EQ(service.hasClient(), c.clientLeft);

        service.notify(MIDIService::ObjectAdded);
        scheduler().runPending();
        // Neither a notification nor a direct connectSources call touches the service once setup
        // failed; the fake's call list stays empty.
        manager->connectSources();
        EXPECT_TRUE(service.calls().empty());
        EXPECT_TRUE(manager->connectedSources().empty());
        EXPECT_EQ(logs.records().size(), 1u) << "nothing is logged besides the failure";

        manager.reset();
        // In both cases nothing is left in the fake after release.
        EXPECT_FALSE(service.hasClient());
    }
}

TEST_F(MIDIManagerTest, WithoutAnALSASequencerTheProgramRunsWithoutMIDI) {
    // With the device present, client creation would succeed and the expectation below would not
    // hold, so the test only runs where it is absent.
    if (QFileInfo::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has an ALSA sequencer";
    AlsaMIDIService alsa;
    MIDIManager manager(alsa);
    EXPECT_EQ(manager.client(), 0u);
    // The failure code -2 is logged at Info, not Error, per the message below.
    EXPECT_TRUE(logs.contains("MIDIManager", LogLevel::Info, "MIDI-asiakkaan luonti epäonnistui: -2"))
        << "no sequencer is no fault: the line is not one a user sees by default";
}

TEST_F(MIDIManagerTest, ControlChangesFromTheServiceThreadArriveOnTheMainThread) {
    auto keys = fake.addSource(100, true);
    // A negative id is carried through unchanged into the reported MIDISource.
    auto software = fake.addSource(-200, false);
    auto manager = start();

    onServiceThread([&] {
        fake.sendControlChange(keys, 7, 100);
        // Channel and group do not reach the callback: only number, value and source are reported,
        // so this arrives as CC 1 = 0 from -200.
        fake.sendControlChange(software, 1, 0, /*channel=*/15, /*group=*/3);
        fake.sendControlChange(keys, 7, 127, /*channel=*/15);
    });
    EXPECT_TRUE(received.empty()) << "nothing is handled off the main thread";
    // No CC has been handled yet, so the last-received value is empty.
    EXPECT_FALSE(manager->lastReceivedCC());

    scheduler().runPending();
    EXPECT_EQ(received, (std::vector<Received>{{7, 100, {100, true}, true},
                                               {1, 0, {-200, false}, true},
                                               {7, 127, {100, true}, true}}));
    // The last of the three delivered, CC 7 = 127, is what the manager remembers.
    EXPECT_EQ(manager->lastReceivedCC(), (MIDIManager::ControlChange{7, 127}));
    EXPECT_TRUE(logs.contains("MIDIManager", LogLevel::Debug, "CC 7 = 100"));
}

TEST_F(MIDIManagerTest, OnlyMIDI1ControlChangesAreReported) {
    auto keys = fake.addSource(100, true);
    auto manager = start();
    const std::uint32_t noteOn = 0x20903C64;       // MIDI 1.0 note-on, note 60
    const std::uint32_t midi2CCHead = 0x40B00700;  // MIDI 2.0 control change on CC 7 (two words) ...
    const std::uint32_t midi2CCData = 0x20B00A0B;  // ... whose 32-bit value looks like a MIDI 1.0 CC
    const std::uint32_t cc = 0x20B00540;           // CC 5 = 64
    const std::uint32_t utility = 0x00000000;      // a one-word utility message
    // Of this packet only the final word is reported: the two-word message is consumed as a unit,
    // so its data word is not read as a CC on its own.
    fake.send(keys, {noteOn, midi2CCHead, midi2CCData, utility, cc});
    // The trailing head without its data word is skipped; the CC before it still counts, giving
    // the second CC 5 below.
    fake.send(keys, {cc, midi2CCHead});  // the last packet is cut short
    fake.send(keys, {0xF0000000, 0, 0, 0x20B00606});  // the words inside a four-word packet are not messages
    scheduler().runPending();
    // Exactly two CC 5 = 64 records result, one from each of the first two packets.
    EXPECT_EQ(received, (std::vector<Received>{{5, 64, {100, true}, true}, {5, 64, {100, true}, true}}));
}

TEST_F(MIDIManagerTest, ControlChangesPendingWhenTheManagerGoesAreDropped) {
    auto keys = fake.addSource(100, true);
    auto manager = start();
    int handled = 0;
    // Replaces the fixture's recorder so the test counts only deliveries to this callback.
    manager->onControlChangeReceived = [&](int, int, MIDISource) { ++handled; };
    fake.sendControlChange(keys, 7, 1);
    fake.notify(MIDIService::SetupChanged);
    // Releasing the manager with a CC and a setup notification still posted means neither runs
    // against it afterwards.
    manager.reset();
    scheduler().runPending();
    EXPECT_EQ(handled, 0);
}

// The dispatch the engine installs: learn, or move the mapped route with the fader value.
TEST_F(MIDIManagerTest, LearnThenMoveThroughTheMappings) {
    auto keys = fake.addSource(100, true);
    auto other = fake.addSource(200, true);
    auto manager = start();
    // Mappings read from and written to the test defaults store.
    MIDIMappingManager mappings(defaults());
    std::vector<std::pair<QString, float>> moved;
    manager->onControlChangeReceived = [&](int number, int value, MIDISource source) {
        // routeForControl returns a route only for a mapped, matching control; while learning it
        // assigns the control and returns nothing.
        if (auto route = mappings.routeForControl(number, source))
            moved.emplace_back(*route, MIDIMappingManager::faderValue(value));
    };

    mappings.setLearningTarget("bus:main");
    // CC 7 from source 100 is learnt for bus:main and bound to that source, as the mapping below
    // shows.
    fake.sendControlChange(keys, 7, 90);
    scheduler().runPending();
    EXPECT_TRUE(moved.empty()) << "the learnt control's value is not applied";
    EXPECT_FALSE(mappings.learningTarget());
    EXPECT_EQ(mappings.mappings().at("7"), (MIDIMapping{"bus:main", 100}));

    // The mapping is bound to source 100, so CC 7 from source 200 moves nothing.
    fake.sendControlChange(other, 7, 10);  // another controller's CC 7
    // 127 scales to fader value 1.0, the only entry recorded.
    fake.sendControlChange(keys, 7, 127);
    fake.sendControlChange(keys, 8, 127);  // unmapped
    scheduler().runPending();
    EXPECT_EQ(moved, (std::vector<std::pair<QString, float>>{{"bus:main", 1.0f}}));
}

}  // namespace
}  // namespace quellor
