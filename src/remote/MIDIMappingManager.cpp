/*
 * Keeps the mapping from MIDI control-change numbers to named targets and stores it in user
 * defaults. Each entry is keyed by the CC number as text and may be bound to one source ID. Every
 * change builds a new map, passes it to setMappings, which emits mappingsChanged only when the map
 * differs, and then saves. A control change either trains the learning target or is looked up. An
 * unbound entry is bound to the first hardware source that sends it.
 */
#include "remote/MIDIMappingManager.h"

#include "base/JsonDefaults.h"
#include "base/Observable.h"

#include <QJsonDocument>
#include <algorithm>

namespace quellor {

MIDIMappingManager::MIDIMappingManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    load();
}

void MIDIMappingManager::setLearningTarget(std::optional<QString> target) {
    if (assignIfChanged(learningTarget_, std::move(target))) emit learningTargetChanged();
}

void MIDIMappingManager::setMappings(Mappings mappings) {
    if (assignIfChanged(mappings_, std::move(mappings))) emit mappingsChanged();
}

// A stored dictionary is migrated only when every value is a string. The first value that is not a
// string ends the load with no mappings and leaves the stored value as it was. Migrated entries
// carry no source, and they are written back through JsonDefaults under the same key.
void MIDIMappingManager::load() {
    // The older form, a dictionary of targets, is no value of another type: it is migrated.
    auto legacy = defaults_.dictionaryValue(kDefaultsKey);
    if (!legacy) {
        if (auto decoded = JsonDefaults::load<Mappings>(kDefaultsKey, defaults_)) setMappings(std::move(*decoded));
        return;
    }
    Mappings migrated;
    for (auto it = legacy->begin(); it != legacy->end(); ++it) {
        if (it.value().typeId() != QMetaType::QString) return;
        migrated[it.key()] = MIDIMapping{it.value().toString(), std::nullopt};
    }
    setMappings(std::move(migrated));
    save();
    log_.info("Migratoitu %ld MIDI-kartoitusta lähdetietoiseen muotoon", long(mappings_.size()));
}

void MIDIMappingManager::save() { JsonDefaults::save(mappings_, kDefaultsKey, defaults_); }

// Returns the first entry whose target matches. A key that is not a number gives nothing, and the
// search does not go on to other entries.
std::optional<int> MIDIMappingManager::ccNumber(const QString& target) const {
    for (const auto& [key, mapping] : mappings_) {
        if (mapping.target != target) continue;
        bool ok = false;
        int n = key.toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    return std::nullopt;
}

void MIDIMappingManager::clearMapping(const QString& target) {
    Mappings kept = mappings_;
    std::erase_if(kept, [&](const auto& entry) { return entry.second.target == target; });
    setMappings(std::move(kept));
    save();
}

void MIDIMappingManager::assign(int cc, std::optional<MIDISource> source, const QString& target) {
    // The target is cleared first, so through assign a target has at most one CC. Any earlier
    // mapping of this CC is then overwritten.
    clearMapping(target);
    Mappings next = mappings_;
    next[QString::number(cc)] = MIDIMapping{target, source ? std::optional(source->id) : std::nullopt};
    setMappings(std::move(next));
    save();
    log_.info("Määritetty MIDI CC %ld (lähde %d) -> %s", long(cc), source ? source->id : 0, qPrintable(target));
}

// Not const, because a lookup can bind. Example: "7" maps to {rec, no source}. Hardware source 42
// sends CC 7, gets rec, and the entry is bound to 42. After that, source 43 gets nothing. With no
// source given, the target is returned whatever the binding.
std::optional<QString> MIDIMappingManager::target(int cc, std::optional<MIDISource> source) {
    auto it = mappings_.find(QString::number(cc));
    if (it == mappings_.end()) return std::nullopt;
    const MIDIMapping m = it->second;
    if (!source) return m.target;
    if (m.sourceID) return *m.sourceID == source->id ? std::optional(m.target) : std::nullopt;
    // A non-hardware source neither matches an unbound entry nor binds it.
    if (!source->isHardware) return std::nullopt;
    Mappings next = mappings_;
    next[it->first].sourceID = source->id;
    setMappings(std::move(next));
    save();
    log_.info("MIDI CC %ld sidottu lähteeseen %d", long(cc), source->id);
    return m.target;
}

std::optional<QString> MIDIMappingManager::routeForControl(int cc, std::optional<MIDISource> source) {
    // While learning, the control change is used up: it is assigned, learning ends, and nothing is
    // routed.
    if (learningTarget_) {
        QString learning = *learningTarget_;
        assign(cc, source, learning);
        setLearningTarget(std::nullopt);
        return std::nullopt;
    }
    return target(cc, source);
}

// Clamped to 0...127 and scaled. For example, 64 gives about 0.504, and 200 gives 1.0.
float MIDIMappingManager::faderValue(int midiValue) { return float(std::clamp(midiValue, 0, 127)) / 127.0f; }

}  // namespace quellor
