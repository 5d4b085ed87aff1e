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
    if (whole || lacksVolumes) mix.volumes = setup.volumes;
    if (whole || lacksSlots) mix.consoleSlots = setup.stripSlots;
    if (whole) mix.styles = setup.styles.value_or(StripStyleMap{});
    else if (lacksStyles && setup.styles) mix.styles = *setup.styles;
    if (whole || lacksPhones) mix.phonesLevel = setup.phonesLevel;
    if (mix.volumes || mix.consoleSlots || mix.styles || mix.phonesLevel) result.mix = std::move(mix);

    // What the setup holds that a file the program wrote would hold too: a record away from the
    // defaults, a PHONES level, styles, a console other than a new one's.
    if (!whole) {
        const bool heldVolumes = std::any_of(setup.volumes.begin(), setup.volumes.end(),
                                             [](const auto& entry) { return !entry.second.isDefault(); });
        const auto strips = usableSlots(setup.stripSlots);
        result.settingsLackedMix = (lacksVolumes && heldVolumes) ||
                                   (lacksPhones && setup.phonesLevel && *setup.phonesLevel != 1.0f) ||
                                   (lacksStyles && setup.styles && !setup.styles->empty()) ||
                                   (lacksSlots && strips && *strips != defaultConsoleSlots());
    }
    return result;
}

}  // namespace quellor
