#pragma once
// Carries the audio of one application from its processes to its output device(s). Owns three
// hardware objects: a process tap (a stereo mixdown of the application's processes, which silences
// their own output while it is read), a private aggregate device joining the output device(s)
// with that tap, and an IO procedure on the aggregate that runs the render pass.
//
// Threads: everything here is main-thread only. The IO procedure runs the render pass on the
// hardware's IO thread and shares the render state with the main thread through relaxed atomics
// (setters and takePeak below). A tap must not be destroyed from inside its IO block; teardown
// stops the device and destroys the IO procedure before the render state goes away.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/Logger.h"
#include "base/Scheduler.h"
#include "engine/BusLayout.h"
#include "engine/MixSink.h"
#include "engine/TapRenderState.h"
#include "platform/AudioHardware.h"

namespace quellor {

class ProcessTap {
public:
    // One output device of a tap; the first of a tap's outputs is its clock device.
    struct Output {
        QString uid;
        AudioObjectID id = 0;
        friend bool operator==(const Output&, const Output&) = default;
    };
    // Stores volume and cue volume as given (unclamped); the ramps start at the cube of each.
    ProcessTap(float volume, float cueVolume, std::vector<AudioObjectID> processObjectIDs, bool muted,
               MixSink* mainLane = nullptr);
    ~ProcessTap();
    ProcessTap(const ProcessTap&) = delete;
    ProcessTap& operator=(const ProcessTap&) = delete;

    // Creates and starts tap, aggregate device and IO procedure. Throws HALError::operation naming
    // the failed step; what was created before it stays recorded until stop() or destruction (or
    // the next start(), which tears it down first). A started tap, or no outputs: does nothing.
    // `layout` places MAIN and PHONES on a single output device; with several outputs it is unused.
    void start(const std::vector<Output>& outputs, std::optional<BusLayout> layout = std::nullopt);
    // Tears everything down and forgets the identifiers; gains, peaks and counters stay.
    void stop();

    // Read and reset in one step: a peak raised meanwhile is never lost.
    float takePeak() { return state_.peak.exchange(0.0f); }
    float takePostPeak() { return state_.postPeak.exchange(0.0f); }

    bool isProcessOutputting() const;
    bool isAggregateAlive() const;

    // Settings read by the IO path. Levels are clamped to 0...1 (not-a-number reads as 1).
    void setVolume(float v);
    void setCueVolume(float v);
    void setPhonesBusGain(float v);
    void setMuted(bool v) { state_.isMuted.store(v); }
    void setPhonesMode(PhonesMode v) { state_.phonesMode.store(v); }
    void setPanicked(bool v) { state_.panicked.store(v); }
    void setMeterPre(bool v) { state_.meterPre.store(v); }
    void setRecordsToMain(bool v) { state_.recordsToMain.store(v); }
    // How the aggregate device is made at the next start: without drift correction of the tap (minimum
    // latency), and with the IO buffer size to ask for (0: the device's own).
    struct DeviceSettings {
        bool minLatency = false;
        std::uint32_t bufferFrames = 0;
    };
    void setDeviceSettings(DeviceSettings settings) { deviceSettings_ = settings; }
    // The application (bundle identifier) whose processes that start while the tap runs join it
    // from their first sound; a tap of no process then waits for that application's next copy.
    // Taken at the next start.
    void setApplication(QString bundleID) { bundleID_ = std::move(bundleID); }
    // Whether a stream of the processes that chose a device other than the tap's outputs keeps
    // playing there (TapDescription::keepsChosenDevices); taken at the next start.
    void setKeepsChosenDevices(bool keeps) { keepsChosenDevices_ = keeps; }
    void setRecordPre(bool v) { state_.recordPre.store(v); }
    // The lane the IO procedure adds the MAIN mix into while recordsToMain is set (none: nowhere).
    // The sink must outlive the tap.
    void setMainLane(MixSink* lane) { state_.mainLane.store(lane, std::memory_order_release); }

    float volume() const { return state_.volume.load(); }
    bool isMuted() const { return state_.isMuted.load(); }
    float cueVolume() const { return state_.cueVolume.load(); }
    PhonesMode phonesMode() const { return state_.phonesMode.load(); }
    bool pairedBuses() const { return state_.pairedBuses.load(); }
    BusLayout busLayout() const { return {state_.mainOffset.load(), state_.phonesOffset.load(), state_.pairWidth.load()}; }
    float phonesBusGain() const { return state_.phonesBusGain.load(); }
    bool panicked() const { return state_.panicked.load(); }
    bool recordsToMain() const { return state_.recordsToMain.load(); }
    bool recordPre() const { return state_.recordPre.load(); }
    bool meterPre() const { return state_.meterPre.load(); }
    float currentGain() const { return state_.currentGain.load(); }
    float currentCueGain() const { return state_.currentCueGain.load(); }
    // The MAIN gain the ramp heads for under the settings now (volume cubed; 0 when muted or silenced).
    float targetGain() const;
    float rampCoefficient() const { return state_.rampCoefficient.load(); }
    bool isFloat32() const { return state_.isFloat32.load(); }
    std::uint64_t renderCount() const { return state_.renderCount.load(); }
    MixSink* mainLane() const { return state_.mainLane.load(std::memory_order_acquire); }

    AudioObjectID tapID() const { return tapID_; }
    AudioObjectID aggregateID() const { return aggregateID_; }
    std::optional<IOProcID> procID() const { return procID_; }
    const std::vector<AudioObjectID>& processObjectIDs() const { return processObjectIDs_; }
    // Copies that quit leave the tap: what was tapped of them ended with them, so the hardware keeps
    // the tap as it is and the streams of the copies that remain are not touched. `remaining` is a
    // part of processObjectIDs().
    void keepOnly(std::vector<AudioObjectID> remaining) { processObjectIDs_ = std::move(remaining); }
    // New copies of the application joined the tap as they started (setApplication()): it holds
    // `copies` from here on, as it stands.
    void takeIn(std::vector<AudioObjectID> copies);
    double activatedSampleRate() const { return activatedSampleRate_; }
    const std::vector<Output>& activatedOutputs() const { return activatedOutputs_; }

    // Logs the diagnostic lines the IO path has recorded since the last call. Runs by itself
    // every half second while the tap is started, and at stop.
    void drainDiagnostics();

private:
    void logActive();
    QVariantMap aggregateDescription(const std::vector<Output>& outputs, const QString& tapUUID) const;
    void applyBufferSize();
    void checkStreamFormat();
    void teardown();

    TapRenderState state_;
    std::vector<AudioObjectID> processObjectIDs_;
    AudioObjectID tapID_ = 0;
    AudioObjectID aggregateID_ = 0;
    std::optional<IOProcID> procID_;
    bool running_ = false;
    double activatedSampleRate_ = 0;
    std::vector<Output> activatedOutputs_;
    TaskSlot drainTask_;
    Liveness liveness_;
    Logger log_{"ProcessTap"};
    DeviceSettings deviceSettings_;
    QString bundleID_;
    bool keepsChosenDevices_ = false;
};

}  // namespace quellor
