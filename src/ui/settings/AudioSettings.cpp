/*
 * Reads and writes the audio settings kept in the user defaults, and asks the engine for the
 * output latency. Each setter first compares with the stored value; on a change it writes the
 * value and restarts every tap. changed is emitted again for the two keys and for the device
 * monitor's default-device and device-list signals. framesInUse raises a stored size below the
 * installed hardware's smallest safe size, and both latencyText and bufferNote work from that
 * raised size.
 */
#include "ui/settings/AudioSettings.h"

#include <algorithm>

#include "audio/AudioDeviceMonitor.h"
#include "audio/IOBufferFrames.h"
#include "base/UserDefaults.h"
#include "engine/MixerEngine.h"
#include "platform/AudioHardware.h"

namespace quellor {

namespace {
const QString kBufferKey = QStringLiteral("ioBufferFrames");
const QString kMinLatencyKey = QStringLiteral("minLatencyMode");
}  // namespace

std::vector<BufferChoice> bufferChoices(std::uint32_t stored) {
    std::vector<BufferChoice> items;
    // The fixed choices come first, in their menu order. A stored 2048 is none of them and gives
    // an eighth item at the end; a stored 256 gives the usual seven.
    for (std::uint32_t frames : kBufferFrameChoices) items.push_back({frames, ioBufferFramesLabel(frames)});
    if (std::find(kBufferFrameChoices.begin(), kBufferFrameChoices.end(), stored) == kBufferFrameChoices.end())
        items.push_back({stored, ioBufferFramesLabel(stored)});
    return items;
}

AudioSettings::AudioSettings(MixerEngine& engine, UserDefaults& defaults, QObject* parent)
    : QObject(parent), engine_(engine), defaults_(defaults) {
    connect(&defaults_, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == kBufferKey || key == kMinLatencyKey) emit changed();
    });
    connect(&engine_.deviceMonitor(), &AudioDeviceMonitor::defaultDeviceIDChanged, this, &AudioSettings::changed);
    connect(&engine_.deviceMonitor(), &AudioDeviceMonitor::devicesChanged, this, &AudioSettings::changed);
}

std::uint32_t AudioSettings::bufferFrames() const { return storedIOBufferFrames(defaults_); }

// The choices are built from the same stored size that is searched for, so it is always found, at
// worst as the appended last item. The index is therefore 0 to 7.
int AudioSettings::selectedIndex() const {
    const auto items = choices();
    const auto it = std::find_if(items.begin(), items.end(),
                                 [frames = bufferFrames()](const BufferChoice& c) { return c.frames == frames; });
    return int(it - items.begin());
}

std::uint32_t AudioSettings::framesInUse() const {
    const std::uint32_t stored = bufferFrames();
    // Without installed hardware the smallest safe size is 0, so the stored size is used as it is.
    const std::uint32_t smallest = AudioHardware::isInstalled() ? AudioHardware::installed().smallestSafeBufferFrames() : 0;
    // 0 (automatic) is never raised. With a smallest safe size of 64, a stored 32 gives 64 and a
    // stored 128 stays 128.
    return stored != 0 && stored < smallest ? smallest : stored;
}

std::optional<QString> AudioSettings::latencyText() const {
    const auto ms = engine_.readOutputLatency(int(framesInUse()));
    if (!ms) return std::nullopt;
    return outputLatencyText(*ms);
}

std::optional<QString> AudioSettings::bufferNote() const {
    const std::uint32_t frames = framesInUse();
    // No note while the taps use the stored size unchanged.
    if (frames == bufferFrames()) return std::nullopt;
    // The stored size stays as the user chose it: another audio system may take it.
    return QStringLiteral("Quellor asks for %1 frames here: smaller buffers can crash the audio server (PipeWire).")
        .arg(frames);
}

bool AudioSettings::minLatency() const { return defaults_.boolOr(kMinLatencyKey, false); }

void AudioSettings::pickBufferFrames(std::uint32_t frames) {
    // Picking the size already stored writes nothing and restarts no tap.
    if (frames == bufferFrames()) return;
    defaults_.setInteger(kBufferKey, qint64(frames));
    engine_.taps().restartAll();
}

bool AudioSettings::offersMinLatency() const {
    // Offered when no hardware is installed, or when the installed hardware compensates tap drift.
    return !AudioHardware::isInstalled() || AudioHardware::installed().compensatesTapDrift();
}

void AudioSettings::setMinLatency(bool on) {
    // The mode is refused where it is not offered, so the stored flag and the taps stay as they
    // are.
    if (on == minLatency() || !offersMinLatency()) return;
    defaults_.setBool(kMinLatencyKey, on);
    engine_.taps().restartAll();
}

}  // namespace quellor
