#include "app/MixAtStart.h"

#include <algorithm>

#include "audio/PhonesBusVolumeController.h"
#include "base/JsonDefaults.h"
#include "base/UserDefaults.h"
#include "engine/ConsoleSlots.h"
#include "engine/VolumeStore.h"

namespace quellor {

namespace {

// The slot list a stored or setup list of 8 or 16 entries stands for; nothing for another count.
std::optional<QStringList> usableSlots(const QStringList& list) {
    if (list.size() != kConsoleSlotCount && list.size() != 8) return std::nullopt;
    QStringList full = list;
    while (full.size() < kConsoleSlotCount) full.append(QString());
    return full;
}

}  // namespace

MixAtStart MixAtStart::choose(const UserDefaults& settings, const std::optional<MixSession>& current,
                              bool setupsStartedAfresh) {
    MixAtStart result;
    if (!current || setupsStartedAfresh) return result;
    const MixSession& setup = *current;
    // Lost or read from the backup: every part of the setup's mix is newer than what was read.
    const bool whole = settings.storedValuesLost() || settings.readFromBackup();
    const bool lacksVolumes = !JsonDefaults::load<AppVolumeMap>(VolumeStore::key, settings).has_value();
    const bool lacksSlots = !settings.stringArrayValue(QStringLiteral("consoleSlots")).has_value();
    const bool lacksStyles = !settings.contains(QStringLiteral("stripStyles"));
    const bool lacksPhones = !settings.doubleValue(QLatin1String(PhonesBusVolumeController::kVolumeKey)).has_value();

    MixerEngine::StartingMix mix;
    if (whole) {
        mix.volumes = setup.volumes;
        mix.consoleSlots = setup.stripSlots;
        mix.styles = setup.styles.value_or(StripStyleMap{});
        mix.phonesLevel = setup.phonesLevel;
        result.mix = std::move(mix);
        return result;
    }
    // Otherwise only what the settings lack and the setup holds, as a file the program wrote would
    // hold it too: a record away from the defaults, a PHONES level, styles, a console other than a
    // new one's. A part the setup does not hold either is the default both ways, and an ordinary
    // start (nothing ever changed) takes nothing.
    const bool heldVolumes = std::any_of(setup.volumes.begin(), setup.volumes.end(),
                                         [](const auto& entry) { return !entry.second.isDefault(); });
    const auto strips = usableSlots(setup.stripSlots);
    if (lacksVolumes && heldVolumes) mix.volumes = setup.volumes;
    if (lacksPhones && setup.phonesLevel && *setup.phonesLevel != 1.0f) mix.phonesLevel = setup.phonesLevel;
    if (lacksStyles && setup.styles && !setup.styles->empty()) mix.styles = *setup.styles;
    if (lacksSlots && strips && *strips != defaultConsoleSlots()) mix.consoleSlots = setup.stripSlots;
    if (mix.volumes || mix.consoleSlots || mix.styles || mix.phonesLevel) {
        result.mix = std::move(mix);
        result.settingsLackedMix = true;
    }
    return result;
}

}  // namespace quellor
