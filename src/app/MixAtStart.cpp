#include "app/MixAtStart.h"

#include <algorithm>

#include "audio/PhonesBusVolumeController.h"
#include "base/JsonDefaults.h"
#include "base/UserDefaults.h"
#include "engine/ConsoleSlots.h"
#include "engine/RouteID.h"
#include "engine/VolumeStore.h"
#include "setups/SessionManager.h"

namespace quellor {

namespace {

// The slot list a stored or setup list of 8 or 16 entries stands for; nothing for another count.
std::optional<QStringList> usableSlots(const QStringList& list) {
    if (list.size() != kConsoleSlotCount && list.size() != 8) return std::nullopt;
    QStringList full = list;
    while (full.size() < kConsoleSlotCount) full.append(QString());
    return full;
}

// `held` completed by the entries of `offered` it lacks; the keys taken that `counts` says matter
// are added to `taken`. Nothing when nothing was added.
template <class Map, class Counts>
std::optional<Map> completed(const Map& held, const Map& offered, Counts counts, QStringList* taken) {
    Map result = held;
    bool added = false;
    for (const auto& [key, value] : offered) {
        if (result.count(key)) continue;
        result.emplace(key, value);
        added = true;
        if (taken && counts(value)) taken->append(key);
    }
    if (!added) return std::nullopt;
    return result;
}

// The settings hold the stamp of a capture of `setup` later than the one the setups file holds.
bool newerThan(const UserDefaults& settings, const MixSession& setup) {
    const auto stamp = settings.dictionaryValue(QLatin1String(MixAtStart::kCaptureKey));
    if (!stamp) return false;
    const QVariant at = stamp->value(QStringLiteral("modifiedAt"));
    if (at.typeId() != QMetaType::Double && at.typeId() != QMetaType::LongLong) return false;
    const auto id = json::fromJson<QUuid>(QJsonValue(stamp->value(QStringLiteral("setup")).toString()));
    const auto captured = json::fromJson<QDateTime>(QJsonValue(at.toDouble()));
    return id && captured && *id == setup.id && *captured > setup.modifiedAt;
}

// What the settings seem to lack of the mix, read from themselves alone (see the header).
UserNotices::MixTaken lackedWithoutSetups(const UserDefaults& settings) {
    const QString stylesKey = QStringLiteral("stripStyles"), slotsKey = QStringLiteral("consoleSlots");
    const QString phonesKey = QLatin1String(PhonesBusVolumeController::kVolumeKey);
    UserNotices::MixTaken lacking;
    const AppVolumeMap held = JsonDefaults::load<AppVolumeMap>(VolumeStore::key, settings).value_or(AppVolumeMap{});
    const StripStyleMap styles = JsonDefaults::load<StripStyleMap>(stylesKey, settings).value_or(StripStyleMap{});
    auto noRecord = [&](const QString& id) {
        if (id.isEmpty() || RouteID::parse(id).kind != RouteID::Kind::Application || held.count(id) ||
            lacking.applications.contains(id))
            return;
        lacking.applications << id;
    };
    for (const QString& id : settings.stringArrayValue(slotsKey).value_or(QStringList{})) noRecord(id);
    for (const auto& [id, style] : styles) noRecord(id);
    const QVariantMap& backupValues = settings.backupValuesAtStart();
    if (backupValues.isEmpty()) return lacking;
    UserDefaults backup;  // in memory, to read the backup's values as the settings' are read
    for (auto it = backupValues.begin(); it != backupValues.end(); ++it) backup.setValue(it.key(), it.value());
    for (const auto& [id, record] : JsonDefaults::load<AppVolumeMap>(VolumeStore::key, backup).value_or(AppVolumeMap{}))
        noRecord(id);
    lacking.phonesLevel = backup.doubleValue(phonesKey) && !settings.doubleValue(phonesKey);
    for (const auto& [id, style] : JsonDefaults::load<StripStyleMap>(stylesKey, backup).value_or(StripStyleMap{}))
        lacking.styles = lacking.styles || !styles.count(id);
    lacking.consoleSlots = backup.contains(slotsKey) && !settings.contains(slotsKey);
    return lacking;
}

}  // namespace

void MixAtStart::noteCapture(UserDefaults& settings, const SessionManager& sessions) {
    const auto& all = sessions.sessions();
    const auto current = std::find_if(all.begin(), all.end(), [&](const MixSession& s) { return s.id == sessions.currentID(); });
    if (current == all.end()) return;
    settings.setDictionary(QLatin1String(kCaptureKey),
                           {{QStringLiteral("setup"), json::toJson(current->id).toString()},
                            {QStringLiteral("modifiedAt"), json::toJson(current->modifiedAt).toDouble()}});
}

MixAtStart MixAtStart::choose(const UserDefaults& settings, const std::optional<MixSession>& current,
                              bool setupsStartedAfresh, bool setupsLost) {
    MixAtStart result;
    if (setupsLost && !settings.storedValuesLost()) result.lacking = lackedWithoutSetups(settings);
    if (!current || setupsStartedAfresh) return result;
    const MixSession& setup = *current;
    // The setups file had not caught up with the settings' last save.
    if (!settings.storedValuesLost() && newerThan(settings, setup)) {
        result.settingsNewer = true;
        return result;
    }
    MixerEngine::StartingMix mix;
    // Lost or read from the backup: every part of the setup's mix is newer than what was read.
    if (settings.storedValuesLost() || settings.readFromBackup()) {
        mix.volumes = setup.volumes;
        mix.consoleSlots = setup.stripSlots;
        mix.styles = setup.styles.value_or(StripStyleMap{});
        mix.phonesLevel = setup.phonesLevel;
        result.mix = std::move(mix);
        return result;
    }
    // Otherwise what the settings hold, completed by the setup record by record. A record the
    // settings hold nothing of because it is at the defaults (they keep only the others) is taken
    // too, so that its cue level survives, but only records off the defaults count as lacked.
    // Records that do not decode count as none held, as the engine reads them.
    UserNotices::MixTaken& taken = result.taken;
    const AppVolumeMap heldVolumes = JsonDefaults::load<AppVolumeMap>(VolumeStore::key, settings).value_or(AppVolumeMap{});
    mix.volumes = completed(heldVolumes, setup.volumes, [](const AppVolume& v) { return !v.isDefault(); },
                            &taken.applications);
    QStringList stylesTaken;
    if (setup.styles) {
        const StripStyleMap heldStyles =
            JsonDefaults::load<StripStyleMap>(QStringLiteral("stripStyles"), settings).value_or(StripStyleMap{});
        mix.styles = completed(heldStyles, *setup.styles, [](const StripStyle&) { return true; }, &stylesTaken);
    }
    taken.styles = !stylesTaken.isEmpty();
    const bool lacksSlots = !settings.stringArrayValue(QStringLiteral("consoleSlots")).has_value();
    const bool lacksPhones = !settings.doubleValue(QLatin1String(PhonesBusVolumeController::kVolumeKey)).has_value();
    // A PHONES level or a console the defaults would give anyway is nothing lacked.
    const auto strips = usableSlots(setup.stripSlots);
    if (lacksPhones && setup.phonesLevel && *setup.phonesLevel != 1.0f) {
        mix.phonesLevel = setup.phonesLevel;
        taken.phonesLevel = true;
    }
    if (lacksSlots && strips && *strips != defaultConsoleSlots()) {
        mix.consoleSlots = setup.stripSlots;
        taken.consoleSlots = true;
    }
    // The settings held none of what the setup holds off the defaults.
    const auto offDefaults = [](const auto& entry) { return !entry.second.isDefault(); };
    const bool heldNoVolumes = std::none_of(setup.volumes.begin(), setup.volumes.end(), [&](const auto& entry) {
        return offDefaults(entry) && heldVolumes.count(entry.first);
    });
    const bool heldNoStyles = !setup.styles || stylesTaken.size() == qsizetype(setup.styles->size());
    const bool heldNoPhones = taken.phonesLevel || !setup.phonesLevel || *setup.phonesLevel == 1.0f;
    const bool heldNoSlots = taken.consoleSlots || !strips || *strips == defaultConsoleSlots();
    taken.all = taken.any() && heldNoVolumes && heldNoStyles && heldNoPhones && heldNoSlots;
    if (mix.volumes || mix.consoleSlots || mix.styles || mix.phonesLevel) result.mix = std::move(mix);
    return result;
}

}  // namespace quellor
