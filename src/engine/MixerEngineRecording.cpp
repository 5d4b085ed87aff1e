// Recording the MAIN mix: starting and stopping a recording, the auto-record switch and its
// per-tick check, and which side of the fader the taps record.

#include <QFileInfo>

#include "audio/HALError.h"
#include "audio/IOBufferFrames.h"
#include "audio/HALProperties.h"
#include "base/Scheduler.h"
#include "base/UserDefaults.h"
#include "engine/EngineLog.h"
#include "engine/MainRecorder.h"
#include "engine/MixerEngine.h"
#include "platform/AudioConstants.h"

namespace quellor {

namespace {

constexpr double kDefaultCaptureRate = 48000.0;
const QString kAutoRecKey = QStringLiteral("autoRec");
const QString kRecordPreFaderKey = QStringLiteral("recordPreFader");

}  // namespace

void MixerEngine::setRecorder(MainRecorder* recorder) {
    recorder_ = recorder;
    if (recorder_) recorder_->setStopRequestHandler(alive_.guard([this] { stopRecording(); }));
    taps_.setMainLane(mainLane());
}

MixSink* MixerEngine::mainLane() const { return recorder_ ? &recorder_->mainLane() : nullptr; }

void MixerEngine::followRecordSource() {
    // Taps built later read the setting when they are built.
    connect(&defaults_, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == kRecordPreFaderKey) applyRecordSource();
    });
}

ProcessTap::DeviceSettings MixerEngine::tapDeviceSettings() const {
    return {defaults_.boolOr(QStringLiteral("minLatencyMode"), false), storedIOBufferFrames(defaults_)};
}

bool MixerEngine::recordsPreFader() const {
    return defaults_.boolOr(kRecordPreFaderKey, false);
}

void MixerEngine::applyRecordSource() {
    taps_.setRecordPre(recordsPreFader());
}

void MixerEngine::setAutoRec(bool on) {
    autoRecSwitch_.off.cancel();  // what is asked now wins over an off from outside that waits
    const bool changed = assignIfChanged(isAutoRec_, on);
    if (changed && on) autoRecSwitch_.onAt = Scheduler::current().now();
    if (changed) emit isAutoRecChanged();
    defaults_.setBool(kAutoRecKey, on);
    if (!changed || on || isRecording_) return;
    // Switched off with no recording of the user's own: the capture (and a take that auto-record
    // opened) ends here; nothing else would ever close it.
    if (recorder_) recorder_->stopCapture();
    taps_.scheduleCoverageDrop();
}

void MixerEngine::setRecording(bool on) {
    if (assignIfChanged(isRecording_, on)) emit isRecordingChanged();
}

double MixerEngine::mainDeviceRate() const {
    double rate = kDefaultCaptureRate;
    const auto device = currentOutputDevice();
    if (!device) return rate;
    try {
        readHALProperty64(hal::kNominalSampleRate, hal::kScopeGlobal, rate, device->id);
    } catch (const HALError&) {
        rate = kDefaultCaptureRate;
    }
    return rate > 0 ? rate : kDefaultCaptureRate;
}

void MixerEngine::checkAutoRecording() {
    if (!isAutoRec_ || !recorder_ || isShutDown_) return;
    if (!recorder_->isCapturing()) {
        if (!currentOutputDevice()) return;  // the next tick looks again
        startAutoRecording();
    }
    if (recorder_->isCapturing()) recorder_->autoRecordTick();
}

void MixerEngine::startAutoRecording() {
    if (!isAutoRec_ || !recorder_ || recorder_->isCapturing()) return;
    if (!currentOutputDevice()) {
        engineLog.info("Auto-rec waiting for an output device");
        return;
    }
    recorder_->startCapture(mainDeviceRate());
    // With auto-record on, every playing application gets a tap, so the whole mix is heard.
    taps_.rebuild();
}

void MixerEngine::startRecording() {
    if (isRecording_ || !recorder_ || isShutDown_) return;
    const bool startedCapture = !recorder_->isCapturing();
    if (startedCapture) recorder_->startCapture(mainDeviceRate());
    const auto take = recorder_->openTake();
    if (!take) {
        engineLog.error("Recording could not be started");
        if (startedCapture && !isAutoRec_) recorder_->stopCapture();
        return;
    }
    if (assignIfChanged(recordingURL_, std::optional<QString>(QFileInfo(*take).absolutePath())))
        emit recordingURLChanged();
    recordingSwitch_.onAt = Scheduler::current().now();
    setRecording(true);
    // Every playing application gets a tap now; the rebuild also pushes the application list.
    taps_.rebuild();
}

void MixerEngine::stopRecording() {
    recordingSwitch_.off.cancel();
    if (!isRecording_) return;
    setRecording(false);
    if (recorder_) {
        recorder_->closeTake(0, true);
        if (!isAutoRec_) recorder_->stopCapture();
        if (recordingURL_) recorder_->pruneRecordings(*recordingURL_);
    }
    taps_.scheduleCoverageDrop();
    companion_.sendAppList();
}

void MixerEngine::toggleRecording() {
    if (isRecording_) {
        stopRecording();
    } else {
        startRecording();
    }
}

void MixerEngine::switchFromOutside(OutsideSwitch& state, bool on, bool isOn, void (MixerEngine::*turnOn)(),
                                    void (MixerEngine::*turnOff)()) {
    const double now = Scheduler::current().now();
    if (on) {
        // Switched on again before a waiting off could run: it stays on, and an off now waits for
        // the shortest time from here (switching on and off without end keeps it on).
        if (state.off.pending()) {
            state.off.cancel();
            state.onAt = now;
            return;
        }
        (this->*turnOn)();
        return;
    }
    if (!isOn || state.off.pending()) return;
    const double ranFor = now - state.onAt;
    if (ranFor >= kShortestTake) return (this->*turnOff)();
    state.off.set(Scheduler::current().after(kShortestTake - ranFor, alive_.guard([this, &state, turnOff] {
        state.off.clear();
        (this->*turnOff)();
    })));
}

void MixerEngine::setRecordingFromOutside(bool on) {
    switchFromOutside(recordingSwitch_, on, isRecording_, &MixerEngine::startRecording, &MixerEngine::stopRecording);
}

void MixerEngine::toggleRecordingFromOutside() {
    setRecordingFromOutside(!isRecording_ || recordingSwitch_.off.pending());
}

void MixerEngine::setAutoRecFromOutside(bool on) {
    switchFromOutside(autoRecSwitch_, on, isAutoRec_, &MixerEngine::switchAutoRecOn, &MixerEngine::switchAutoRecOff);
}

void MixerEngine::endOutsideSwitches() {
    recordingSwitch_.off.cancel();  // the take is finished by the shutdown
    // An off from outside that waited is what the sender asked for: it is what the next start finds.
    if (autoRecSwitch_.off.pending()) {
        autoRecSwitch_.off.cancel();
        defaults_.setBool(kAutoRecKey, false);
    }
}

}  // namespace quellor
