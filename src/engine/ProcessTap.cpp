/*
 * Builds and runs the hardware chain that carries one application's audio. start() creates a
 * process tap for the application's processes, then a private aggregate device joining the output
 * devices with that tap, sizes its buffer, derives the gain ramp from its sample rate and checks
 * its stream format, and finally installs and starts an IO procedure that runs the render pass and
 * feeds the MAIN lane. The main thread and the IO procedure share TapRenderState: setters store
 * into it, and each IO cycle reads one settings snapshot from it. teardown() undoes the chain in
 * reverse order and runs before a start that proceeds, at stop() and at destruction. Diagnostic
 * lines queued by the IO path are logged every half second while running, and at stop.
 */
#include "engine/ProcessTap.h"

#include <QStringList>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "audio/HALError.h"
#include "audio/HALProperties.h"
#include "engine/RenderPass.h"

namespace quellor {

using namespace hal;

namespace {

// Names tap and aggregate by the first process ID, for example "Quellor tap #1234"; an empty list
// gives "#0".
QString firstProcessText(const std::vector<AudioObjectID>& ids) {
    return QString::number(ids.empty() ? 0u : ids.front());
}

// Uppercase and without braces; used for the tap and, separately, for the aggregate's UID.
QString newUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Turns a failing status into a HALError naming the step, so start() stops at the first step that
// fails.
void check(OSStatus status, const char* operation) {
    if (status != kStatusOK)
        throw HALError::operation(status, QString::fromLatin1(operation), AudioHardware::installed().lastFailure());
}

}  // namespace

// The gains start at the cube of each level before any ramp runs: volume 0.5 gives a gain of
// 0.125, and muted gives 0.
ProcessTap::ProcessTap(float volume, float cueVolume, std::vector<AudioObjectID> processObjectIDs, bool muted,
                       MixSink* mainLane)
    : processObjectIDs_(std::move(processObjectIDs)) {
    // Release store, matched by the acquire load in the IO procedure, so the IO thread sees a
    // fully built lane.
    state_.mainLane.store(mainLane, std::memory_order_release);
    state_.volume.store(volume);
    state_.cueVolume.store(cueVolume);
    state_.isMuted.store(muted);
    state_.currentGain.store(muted ? 0.0f : cubedLevel(volume));
    state_.currentCueGain.store(cubedLevel(cueVolume));
}

// Teardown first, so the lines the IO path queued up to the stop are still drained and logged.
ProcessTap::~ProcessTap() {
    teardown();
    drainDiagnostics();
}

void ProcessTap::setVolume(float v) { state_.volume.store(clampLevel(v)); }
void ProcessTap::setCueVolume(float v) { state_.cueVolume.store(clampLevel(v)); }
void ProcessTap::setPhonesBusGain(float v) { state_.phonesBusGain.store(clampLevel(v)); }

float ProcessTap::targetGain() const { return renderTargets(state_.settings()).main; }

void ProcessTap::start(const std::vector<Output>& outputs, std::optional<BusLayout> layout) {
    // An already running tap or an empty output list returns before teardown, leaving every object
    // as it is.
    if (running_ || outputs.empty()) return;
    // Objects left over from a start that failed part-way would otherwise leak.
    teardown();
    AudioHardware& hw = AudioHardware::installed();
    activatedOutputs_ = outputs;
    // Paired MAIN and PHONES offsets apply only to a single output with a layout; with two or more
    // outputs the layout is ignored.
    if (outputs.size() == 1 && layout) {
        state_.mainOffset.store(layout->mainOffset);
        state_.phonesOffset.store(layout->phonesOffset);
        state_.pairWidth.store(layout->width);
        state_.pairedBuses.store(true);
    } else {
        state_.pairedBuses.store(false);
    }

    TapDescription tap;
    tap.processes = processObjectIDs_;
    if (!bundleID_.isEmpty()) tap.bundleIDs = {bundleID_};
    tap.mono = false;
    tap.uuid = newUUID();
    tap.muteBehavior = TapDescription::MuteBehavior::mutedWhenTapped;
    tap.keepsChosenDevices = keepsChosenDevices_;
    tap.isPrivate = true;
    tap.name = QStringLiteral("Quellor tap #") + firstProcessText(processObjectIDs_);
    AudioObjectID tapID = 0;
    // Each ID is recorded right after its object exists, so a later step that throws leaves it for
    // teardown() to destroy.
    check(hw.createProcessTap(tap, tapID), "create process tap");
    tapID_ = tapID;

    AudioObjectID aggregateID = 0;
    check(hw.createAggregateDevice(aggregateDescription(outputs, tap.uuid), aggregateID), "create aggregate device");
    aggregateID_ = aggregateID;

    // Runs before the rate is read and before the IO procedure exists, so the first cycle already
    // uses the new buffer size.
    applyBufferSize();

    double rate = 48000.0;
    try {
        readHALProperty64(kNominalSampleRate, kScopeGlobal, rate, aggregateID_);
    } catch (const HALError&) {
        rate = 48000.0;
    }
    // A rate that is not a positive number would turn the ramp into a runaway gain.
    if (!(std::isfinite(rate) && rate > 0)) rate = 48000.0;
    // Per-frame coefficient for a 0.03 s time constant: at 48000 Hz that is 1440 frames, giving 1
    // − e^(−1/1440) ≈ 0.000694.
    state_.rampCoefficient.store(1.0f - std::exp(-1.0f / (float(rate) * 0.03f)));
    activatedSampleRate_ = rate;

    // Sets isFloat32 before the IO procedure is created, so the first cycle knows whether it may
    // apply gain.
    checkStreamFormat();

    // A tap that has never rendered starts at the levels its settings give now, so one built
    // during panic, solo or cue is silent (or cued) from its first cycle.
    if (state_.renderCount.load() == 0) {
        const RenderTargets targets = renderTargets(state_.settings());
        state_.currentGain.store(targets.main);
        state_.currentCueGain.store(targets.cue);
    }

    IOProcID proc = 0;
    // Raw pointer into this object: it stays valid because teardown() stops the device and
    // destroys the IO procedure, and the destructor runs it before the members go away.
    TapRenderState* state = &state_;
    check(hw.createIOProc(aggregateID_,
                          [state](const AudioTimeStamp&, const IOBufferList& input, const AudioTimeStamp&,
                                  const IOBufferList& output, const AudioTimeStamp& outputTime) {
                              // Read once: the whole cycle works from one set of settings.
                              const TapSettings settings = state->settings();
                              renderPass(*state, settings, input, output);
                              // Placed by the device's frames this output is heard in, so every
                              // tap on the MAIN device meets the others in the same frames.
                              if (MixSink* lane = state->mainLane.load(std::memory_order_acquire))
                                  feedMainMix(settings, *lane, outputTime, input, output);
                          },
                          proc),
          "create IO proc");
    procID_ = proc;
    // running_ is set only after every step succeeded; a throw leaves it false, so the next
    // start() tears down the leftovers first.
    check(hw.startDevice(aggregateID_, proc), "start aggregate device");
    running_ = true;
    // Half-second drain, held in drainTask_ and cancelled by stop().
    drainTask_.set(Scheduler::current().every(0.5, liveness_.guard([this] { drainDiagnostics(); })));
    logActive();
}

void ProcessTap::takeIn(std::vector<AudioObjectID> copies) {
    // Replaces the list as given; the hardware tap itself is not rebuilt.
    processObjectIDs_ = std::move(copies);
    if (running_) logActive();
}

void ProcessTap::logActive() {
    QStringList ids;
    for (AudioObjectID id : processObjectIDs_) ids << QString::number(id);
    log_.info("Tap active for processes [%s]: tap %u, aggregate %u", qPrintable(ids.join(',')), tapID_,
              aggregateID_);
}

// The first output is master and clock and runs without drift correction; every later output gets
// it. The tap itself is drift-corrected unless minLatency is set. Outputs A and B give A without
// drift, B with drift, and "stacked".
QVariantMap ProcessTap::aggregateDescription(const std::vector<Output>& outputs, const QString& tapUUID) const {
    const QString master = outputs.front().uid;
    QVariantList subdevices;
    for (const Output& o : outputs) subdevices << QVariantMap{{"uid", o.uid}, {"drift", o.uid != master}};
    const bool minLatency = deviceSettings_.minLatency;
    QVariantMap d{
        {"name", QStringLiteral("Quellor aggregate #") + firstProcessText(processObjectIDs_)},
        {"uid", newUUID()},
        {"master", master},
        {"clock", master},
        {"private", true},
        {"tapautostart", true},
        {"subdevices", subdevices},
        {"taps", QVariantList{QVariantMap{{"uid", tapUUID}, {"drift", !minLatency}}}},
    };
    if (outputs.size() >= 2) d.insert("stacked", true);
    return d;
}

void ProcessTap::applyBufferSize() {
    const std::uint32_t requested = deviceSettings_.bufferFrames;
    // 0 asks for nothing, keeping the device's own size.
    if (requested == 0) return;
    std::uint32_t frames = requested;
    try {
        ValueRange range;
        readHALValueRange(kBufferFrameSizeRange, kScopeGlobal, range, aggregateID_);
        // Clamped into the reported range when it has a positive maximum: a request of 16 with a
        // range of 32 to 4096 becomes 32.
        if (range.maximum > 0)
            frames = std::uint32_t(std::max(range.minimum, std::min(double(requested), range.maximum)));
    } catch (const HALError&) {
    }
    try {
        setUInt32Property(kBufferFrameSize, kScopeGlobal, frames, aggregateID_);
    } catch (const HALError&) {
    }
    // Read back only for the log line; 0 there means the size could not be read.
    std::uint32_t actual = 0;
    try {
        readHALProperty32(kBufferFrameSize, kScopeGlobal, actual, aggregateID_);
    } catch (const HALError&) {
        actual = 0;
    }
    log_.notice("BUFCHK requested=%u actual=%u", requested, actual);
}

void ProcessTap::checkStreamFormat() {
    StreamFormat format;
    try {
        readHALStreamFormat(kStreamFormat, kScopeOutput, format, aggregateID_);
    } catch (const HALError&) {
        // An unreadable format leaves isFloat32 as it was.
        return;
    }
    // Float32 means linear PCM with the float flag set and 32 bits per channel; anything else is
    // passed through without gain.
    const bool isFloat32 = format.formatID == kFormatLinearPCM && (format.formatFlags & kFormatFlagIsFloat) &&
                           format.bitsPerChannel == 32;
    state_.isFloat32.store(isFloat32);
    if (!isFloat32) log_.error("Aggregate stream is not Float32 PCM; gain disabled, passing through");
}

void ProcessTap::teardown() {
    // Without installed hardware nothing is destroyed and the IDs are kept.
    if (!AudioHardware::isInstalled()) return;
    AudioHardware& hw = AudioHardware::installed();
    if (aggregateID_ != 0) {
        if (procID_) {
            // Stopping comes before destroying the IO procedure, and both come before the
            // aggregate and then the tap.
            hw.stopDevice(aggregateID_, *procID_);  // returns once no IO call is in flight
            hw.destroyIOProc(aggregateID_, *procID_);
        }
        hw.destroyAggregateDevice(aggregateID_);
    }
    if (tapID_ != 0) hw.destroyProcessTap(tapID_);
    // The IDs are reset, so a second teardown() finds nothing to destroy.
    procID_.reset();
    tapID_ = 0;
    aggregateID_ = 0;
    running_ = false;
}

void ProcessTap::stop() {
    teardown();
    // The drain task is cancelled after teardown, and a last drain picks up whatever the final
    // cycles queued.
    drainTask_.cancel();
    drainDiagnostics();
}

void ProcessTap::drainDiagnostics() {
    IODiagnostic d;
    while (state_.diagnostics.pop(d)) log_.notice("%s", qPrintable(d.text()));
}

bool ProcessTap::isProcessOutputting() const {
    AudioHardware& hw = AudioHardware::installed();
    // True as soon as one process reports running output; a query that fails counts as not
    // running.
    for (AudioObjectID id : processObjectIDs_) {
        std::uint32_t running = 0;
        std::uint32_t size = sizeof(running);
        if (hw.propertyData(id, {kProcessIsRunningOutput, kScopeGlobal, kElementMain}, size, &running) == kStatusOK &&
            running != 0)
            return true;
    }
    return false;
}

bool ProcessTap::isAggregateAlive() const {
    // No aggregate, or a liveness read that fails, counts as not alive.
    if (aggregateID_ == 0) return false;
    try {
        std::uint32_t alive = 0;
        readHALProperty32(kDeviceIsAlive, kScopeGlobal, alive, aggregateID_);
        return alive != 0;
    } catch (const HALError&) {
        return false;
    }
}

}  // namespace quellor
