#include "engine/TapSet.h"

#include <algorithm>
#include <set>
#include <utility>

#include "audio/AudioDeviceMonitor.h"
#include "audio/AudioProcessMonitor.h"
#include "audio/HALError.h"
#include "audio/HALListener.h"
#include "audio/HALProperties.h"
#include "base/Level.h"
#include "base/Observable.h"
#include "engine/EngineLog.h"
#include "platform/AudioConstants.h"

namespace quellor {

namespace {

constexpr double kWatchdogInterval = 2.0;
constexpr double kCoverageDropDelay = 0.3;
// Delays before each capture-permission retry: 1, 3, 7 and 15 s after the failure.
constexpr double kRetryDelays[] = {1.0, 2.0, 4.0, 8.0};
// How soon the set is built again after the default output could not be read: a hardware that is
// still listing its devices (a PipeWire connection made a moment ago) answers within a few turns.
constexpr double kReadRetryDelay = 0.5;

// Flags in the check lines read as words, like every other diagnostic line of the system.
const char* flagText(bool value) { return value ? "true" : "false"; }

// A tap's PHONES mode: PHONES carries the MAIN mix while nothing is cued; otherwise only the cued
// applications play there, at their cue level, and the others not at all.
PhonesMode phonesMode(bool anyCued, bool cued) {
    return !anyCued ? PhonesMode::MirrorsMain : (cued ? PhonesMode::CueLevel : PhonesMode::Silent);
}

// The gain the tap's fader stands for (reported in the level check line).
float tapGain(bool hasExplicitOutputs, const AppVolume& entry) {
    return cubedLevel(hasExplicitOutputs && !entry.isCued ? 1.0f : entry.volume);
}

}  // namespace

TapSet::TapSet(Host& host, const AudioProcessMonitor& processes, const AudioDeviceMonitor& devices)
    : host_(host), processes_(processes), devices_(devices) {}

TapSet::~TapSet() = default;

ProcessTap* TapSet::find(const QString& bundleID) const {
    auto it = taps_.find(bundleID);
    return it == taps_.end() ? nullptr : it->second.get();
}

AppVolume TapSet::entryOf(const QString& bundleID) const {
    auto it = host_.volumes().find(bundleID);
    return it == host_.volumes().end() ? AppVolume{} : it->second;
}

// --- Building one tap ----------------------------------------------------------------------------

std::vector<ProcessTap::Output> TapSet::resolveOutputs(const AppVolume& entry, const QString& chosen) const {
    const auto& devices = devices_.devices();
    std::vector<AudioDevice> found;
    // With no outputs of its own in the mix, an application plays where its streams chose to.
    const QStringList wanted = entry.outputDeviceUIDs.isEmpty() && !chosen.isEmpty() ? QStringList{chosen}
                                                                                    : entry.outputDeviceUIDs;
    for (const QString& uid : wanted) {
        auto it = std::find_if(devices.begin(), devices.end(),
                               [&](const AudioDevice& d) { return d.uid == uid; });
        if (it != devices.end()) found.push_back(*it);
    }
    std::vector<ProcessTap::Output> outputs;
    if (auto primary = preferredOutputDevice(found)) {
        // The leading device keeps the clock.
        outputs.push_back({primary->uid, primary->id});
        for (const AudioDevice& d : found)
            if (d.uid != primary->uid) outputs.push_back({d.uid, d.id});
        return outputs;
    }
    std::uint32_t deviceID = 0;
    readHALProperty32(hal::kDefaultOutputDevice, hal::kScopeGlobal, deviceID, hal::kSystemObject);
    const QString uid = stringProperty(deviceID, hal::kDeviceUID);
    outputs.push_back({uid, deviceID});
    return outputs;
}

void TapSet::build(const AudioApp& app, const AppVolume& entry) {
    if (isClosed_ || app.bundleID.isEmpty()) return;
    // An application with no process to tap (one that is not running, or runs without sound) gets a
    // tap that waits for its first sound when its record is away from the defaults: that sound then
    // goes through the strip from its start, also the first one after the program started.
    if (app.objectIDs.empty() && entry.isDefault()) return;

    const QString chosen = chosenOutputUID(app);
    if (!app.objectIDs.empty()) chosen_[app.bundleID] = chosen;
    std::vector<ProcessTap::Output> outputs;
    try {
        outputs = resolveOutputs(entry, chosen);
    } catch (const HALError& error) {
        // The read is tried again every half second until it works: the first failure is the news,
        // the rest go to the debug log, and the recovery is told once.
        if (!readFailing_)
            engineLog.error("Default device read failed: %s", qPrintable(error.description()));
        else
            engineLog.debug("Default device read failed: %s", qPrintable(error.description()));
        readFailing_ = true;
        scheduleReadRetry();
        return;
    }
    if (std::exchange(readFailing_, false)) engineLog.notice("The default device can be read again");

    // With explicit outputs (and no cue) the devices' own volumes are the level, so the tap plays
    // at full level; the application's mute holds either way.
    const bool explicitOutputs = !entry.outputDeviceUIDs.isEmpty();
    const bool fullLevel = explicitOutputs && !entry.isCued;
    auto tap = std::make_shared<ProcessTap>(fullLevel ? 1.0f : entry.volume, entry.cueVolume,
                                            app.objectIDs, entry.isMuted, nullptr);
    if (MixSink* lane = host_.mainLane()) tap->setMainLane(lane);
    tap->setRecordPre(host_.recordsPreFader());
    tap->setDeviceSettings(host_.tapDeviceSettings());
    tap->setPhonesMode(phonesMode(host_.isAnyAppCued(), entry.isCued));
    tap->setPanicked(host_.isSilenced(app.bundleID));
    tap->setRecordsToMain(playsOnMain(outputs));
    tap->setPhonesBusGain(host_.phonesBusGain());
    tap->setApplication(app.bundleID);
    // Routed in the mix, every stream of the application goes through its tap; otherwise a stream
    // that chose a device other than the tap's keeps it.
    tap->setKeepsChosenDevices(!explicitOutputs);

    const auto& devices = devices_.devices();
    auto firstDevice = std::find_if(devices.begin(), devices.end(),
                                    [&](const AudioDevice& d) { return d.uid == outputs.front().uid; });
    std::optional<BusLayout> layout;
    if (outputs.size() == 1 && firstDevice != devices.end()) layout = host_.busLayout(*firstDevice);

    engineLog.notice("PAIRCHK outputs=%ld deviceFound=%s ch=%ld pairing=%s", long(outputs.size()),
               flagText(firstDevice != devices.end()),
               firstDevice != devices.end() ? long(firstDevice->outputChannels) : -1L, flagText(layout.has_value()));

    try {
        tap->start(outputs, layout);
    } catch (const HALError& error) {
        // A hardware that says why in words is heard in words; the status code tells a user nothing.
        if (!error.reason().isEmpty())
            engineLog.error("Could not create the sink for %s: %s", qPrintable(app.bundleID), qPrintable(error.reason()));
        else
            engineLog.error("Tap failed for %s: %s", qPrintable(app.bundleID), qPrintable(error.description()));
        setNeedsAudioCapturePermission(true);
        schedulePermissionRetry();
        return;  // the tap tears down what it had created when it goes
    }

    float deviceScalar = -1.0f;
    try {
        readHALProperty32(hal::kVolumeScalar, hal::kScopeOutput, deviceScalar, outputs.front().id);
    } catch (const HALError&) {
    }
    engineLog.notice("LEVELCHK app=%s pos=%f gain=%f paired=%s phonesBusGain=%f deviceScalar=%f device=%s",
               qPrintable(app.bundleID), double(entry.volume), double(tapGain(explicitOutputs, entry)),
               flagText(layout.has_value()), double(host_.phonesBusGain()), double(deviceScalar),
               qPrintable(outputs.front().uid));

    auto old = taps_.find(app.bundleID);
    if (old != taps_.end()) old->second->stop();
    taps_[app.bundleID] = std::move(tap);
    setNeedsAudioCapturePermission(false);
    // A tap built by an edit follows the rate of its device like one built by a rebuild.
    installRateListeners();
    installAliveListeners();
}

void TapSet::remove(const QString& bundleID) {
    auto it = taps_.find(bundleID);
    if (it == taps_.end()) return;
    auto tap = std::move(it->second);
    taps_.erase(it);
    tap->stop();
}

void TapSet::clear() {
    auto taps = std::move(taps_);
    taps_.clear();
    for (auto& [bundleID, tap] : taps) tap->stop();
}

// --- Keeping the set in step ---------------------------------------------------------------------

std::map<QString, AudioApp> TapSet::applications(const std::vector<AudioApp>& apps) {
    std::map<QString, AudioApp> merged;
    for (const AudioApp& app : apps) {
        auto [it, added] = merged.try_emplace(app.bundleID, app);
        if (added) continue;
        AudioApp& into = it->second;
        if (app.id < into.id) {
            into.id = app.id;
            into.name = app.name;
        }
        into.objectIDs.insert(into.objectIDs.end(), app.objectIDs.begin(), app.objectIDs.end());
        std::sort(into.objectIDs.begin(), into.objectIDs.end());
        into.objectIDs.erase(std::unique(into.objectIDs.begin(), into.objectIDs.end()), into.objectIDs.end());
        into.isPlaying = into.isPlaying || app.isPlaying;
        into.isRecording = into.isRecording || app.isRecording;
        into.chosenOutputUIDs << app.chosenOutputUIDs;
        into.chosenOutputUIDs.sort();
        into.chosenOutputUIDs.removeDuplicates();
    }
    return merged;
}

void TapSet::rebuild() {
    if (isClosed_) return;
    std::map<QString, AudioApp> running = applications(processes_.apps());

    // A tap whose application is gone goes now, unless the application stays away from its
    // defaults or the mix is being recorded: an application that plays a short sound now and then
    // (a chat's notifications) keeps its tap between its sounds, so that the next one goes through
    // the strip (and into the take) from its start instead of playing on its own until a new tap is
    // built. A tap whose application's copies changed is kept as it is for the new ones: they
    // joined it as they started, since every tap names its application, and their first sound is
    // already going through it. A tap built anew in its place would rearrange the graph under the
    // streams that play (new links into a sink that plays, a cycle or more before it takes over),
    // which a short sound that is just starting or ending may never come out of. Copies that only
    // quit leave the tap as it is for the same reason.
    dropWaitingAtDefaults(running);
    std::vector<QString> gone;
    for (const auto& [bundleID, tap] : taps_) {
        auto it = running.find(bundleID);
        if (it == running.end()) continue;
        const std::vector<std::uint32_t>& was = tap->processObjectIDs();
        const std::vector<std::uint32_t>& now = it->second.objectIDs;
        if (now == was) continue;
        // New copies that chose another device than the tap plays on (a waiting tap on the default
        // output, say) are tapped there instead.
        if (now.empty() || !onItsOutputs(bundleID, *tap, running)) gone.push_back(bundleID);
        else if (std::all_of(now.begin(), now.end(), [&was](std::uint32_t id) { return std::count(was.begin(), was.end(), id) != 0; }))
            tap->keepOnly(now);
        else
            tap->takeIn(now);
    }
    for (const QString& bundleID : gone) remove(bundleID);

    const bool everyPlayingApp = host_.needsFullCoverage();
    for (const AudioApp& listed : processes_.apps()) {
        const AudioApp& app = running[listed.bundleID];
        if (taps_.count(app.bundleID) || app.id != listed.id) continue;
        const AppVolume entry = entryOf(app.bundleID);
        if (!entry.isDefault() || (app.isPlaying && everyPlayingApp)) build(app, entry);
    }
    tapAbsentAwayFromDefaults(running);

    // Every change of the default output or of the device list comes through here: taps that were
    // kept may have moved onto or off the MAIN device.
    updateRecordsToMain();
    host_.tapsRebuilt();
    installRateListeners();
    installAliveListeners();
}

void TapSet::followAbsentApplications() {
    if (isClosed_) return;
    const std::map<QString, AudioApp> running = applications(processes_.apps());
    dropWaitingAtDefaults(running);
    tapAbsentAwayFromDefaults(running);
}

void TapSet::tapAbsentAwayFromDefaults(const std::map<QString, AudioApp>& running) {
    std::vector<QString> waiting;
    for (const auto& [bundleID, entry] : host_.volumes())
        if (!bundleID.isEmpty() && !running.count(bundleID) && !taps_.count(bundleID) && !entry.isDefault())
            waiting.push_back(bundleID);
    for (const QString& bundleID : waiting) {
        AudioApp absent;
        absent.bundleID = bundleID;
        absent.name = bundleID;
        if (const QString chosen = chosenDevice(bundleID, running); !chosen.isEmpty()) absent.chosenOutputUIDs = {chosen};
        build(absent, entryOf(bundleID));
    }
}

bool TapSet::onItsOutputs(const QString& bundleID, const ProcessTap& tap, const std::map<QString, AudioApp>& running) {
    try {
        return resolveOutputs(entryOf(bundleID), chosenDevice(bundleID, running)) == tap.activatedOutputs();
    } catch (const HALError&) {
        return false;
    }
}

QString TapSet::chosenDevice(const QString& bundleID, const std::map<QString, AudioApp>& running) {
    if (auto app = running.find(bundleID); app != running.end()) return chosen_[bundleID] = chosenOutputUID(app->second);
    auto last = chosen_.find(bundleID);
    return last == chosen_.end() ? QString() : last->second;
}

void TapSet::dropWaitingAtDefaults(const std::map<QString, AudioApp>& running) {
    // While the mix is recorded, an application at its defaults that plays a sound now and then
    // keeps its tap between its sounds too: each sound is in the take from its start, rather than
    // heard on its own device until a tap is built for it again. The coverage drop at the take's
    // end lets it go.
    if (host_.recordsTheMix()) return;
    std::vector<QString> drop;
    for (const auto& [bundleID, tap] : taps_)
        if (!running.count(bundleID) && entryOf(bundleID).isDefault()) drop.push_back(bundleID);
    for (const QString& bundleID : drop) remove(bundleID);
}

bool TapSet::sampleRateChanged(const ProcessTap& tap) const {
    const double activated = tap.activatedSampleRate();
    if (activated <= 0 || tap.activatedOutputs().empty()) return false;
    try {
        double rate = 0;
        readHALProperty64(hal::kNominalSampleRate, hal::kScopeGlobal, rate, tap.activatedOutputs().front().id);
        return rate > 0 && rate != activated;
    } catch (const HALError&) {
        return false;
    }
}

void TapSet::restartMismatched() {
    if (isClosed_) return;
    const std::map<QString, AudioApp> running = applications(processes_.apps());
    std::vector<QString> mismatched;
    for (const auto& [bundleID, tap] : taps_) {
        bool restart = false;
        try {
            restart = !onItsOutputs(bundleID, *tap, running) || !tap->isAggregateAlive() || sampleRateChanged(*tap);
        } catch (const HALError&) {
            restart = true;
        }
        if (restart) mismatched.push_back(bundleID);
    }
    for (const QString& bundleID : mismatched) remove(bundleID);
    rebuild();
}

void TapSet::restartAll() {
    if (isClosed_) return;
    clear();
    rebuild();
}

void TapSet::restartOn(const QString& deviceUID) {
    std::vector<QString> onDevice;
    for (const auto& [bundleID, tap] : taps_)
        for (const ProcessTap::Output& output : tap->activatedOutputs())
            if (output.uid == deviceUID) {
                onDevice.push_back(bundleID);
                break;
            }
    for (const QString& bundleID : onDevice) remove(bundleID);
    rebuild();
}

// Keeps one listener of `selector` on each object of `inUse` (and none on any other); a change
// runs `changed` on the main thread while the set is alive.
void TapSet::keepListeners(Listeners& listeners, const std::set<std::uint32_t>& inUse, std::uint32_t selector,
                           std::function<void(std::uint32_t)> changed) {
    for (auto it = listeners.begin(); it != listeners.end();) {
        if (inUse.count(it->first)) ++it;
        else it = listeners.erase(it);
    }
    for (std::uint32_t id : inUse) {
        if (listeners.count(id)) continue;
        listeners[id] = std::make_unique<HALListener>(
            id, PropertyAddress{selector, hal::kScopeGlobal, hal::kElementMain},
            [id, changed, w = alive_.weak()](std::uint32_t, const PropertyAddress*) {
                Scheduler::current().post([id, changed, w] {
                    if (w.lock()) changed(id);
                });
            });
    }
}

void TapSet::installRateListeners() {
    std::set<std::uint32_t> inUse;
    for (const auto& [bundleID, tap] : taps_)
        for (const ProcessTap::Output& output : tap->activatedOutputs()) inUse.insert(output.id);
    keepListeners(rateListeners_, inUse, hal::kNominalSampleRate, [this](std::uint32_t id) {
        engineLog.notice("Nominal sample rate changed on device %u — reconciling taps", id);
        restartMismatched();
    });
}

void TapSet::installAliveListeners() {
    std::set<std::uint32_t> inUse;
    for (const auto& [bundleID, tap] : taps_)
        if (tap->aggregateID() != 0) inUse.insert(tap->aggregateID());
    keepListeners(aliveListeners_, inUse, hal::kDeviceIsAlive, [this](std::uint32_t id) {
        if (isClosed_) return;
        const bool dead = std::any_of(taps_.begin(), taps_.end(), [id](const auto& t) {
            return t.second->aggregateID() == id && !t.second->isAggregateAlive();
        });
        if (!dead) return;
        engineLog.notice("Aggregate %u is no longer alive — reconciling taps", id);
        restartMismatched();
    });
}

std::vector<std::uint32_t> TapSet::rateListenerDevices() const {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, listener] : rateListeners_) ids.push_back(id);
    return ids;
}

// --- What every live tap takes from the host -----------------------------------------------------

bool TapSet::playsOnMain(const std::vector<ProcessTap::Output>& outputs) const {
    const auto current = host_.currentOutputDevice();
    return current && !outputs.empty() && outputs.front().uid == current->uid;
}

void TapSet::updateRecordsToMain() {
    for (auto& [bundleID, tap] : taps_) tap->setRecordsToMain(playsOnMain(tap->activatedOutputs()));
}

void TapSet::updateSilencing() {
    for (auto& [bundleID, tap] : taps_) tap->setPanicked(host_.isSilenced(bundleID));
}

void TapSet::applyCueModes() {
    const bool anyCued = host_.isAnyAppCued();
    for (auto& [bundleID, tap] : taps_) tap->setPhonesMode(phonesMode(anyCued, entryOf(bundleID).isCued));
    coverageDropTask_.cancel();
    if (!anyCued) scheduleCoverageDrop();
}

void TapSet::setPhonesBusGain(float gain) {
    for (auto& [bundleID, tap] : taps_) tap->setPhonesBusGain(gain);
}

void TapSet::setMainLane(MixSink* lane) {
    for (auto& [bundleID, tap] : taps_) tap->setMainLane(lane);
}

void TapSet::setRecordPre(bool pre) {
    for (auto& [bundleID, tap] : taps_) tap->setRecordPre(pre);
}

// --- Watchdog, permission retry, coverage drop ---------------------------------------------------

void TapSet::startWatchdog() {
    watchdogTimer_.set(Scheduler::current().every(kWatchdogInterval, alive_.guard([this] { watchdogPass(); })));
}

void TapSet::watchdogPass() {
    if (isClosed_) return;
    std::map<const ProcessTap*, SilentCount> seen;
    std::vector<QString> stalled;
    for (const auto& [bundleID, tap] : taps_) {
        int previous = 0;
        auto it = silentPasses_.find(tap.get());
        if (it != silentPasses_.end() && it->second.tap.lock() == tap) previous = it->second.passes;
        const bool silent = tap->renderCount() == 0 && tap->isProcessOutputting();
        const int passes = silent ? previous + 1 : 0;
        seen[tap.get()] = {tap, passes};
        if (passes >= 2) stalled.push_back(bundleID);
    }
    silentPasses_ = std::move(seen);
    for (const QString& bundleID : stalled) {
        engineLog.notice("Watchdog: tap for %s never rendered while its process outputs — rebuilding",
                   qPrintable(bundleID));
        auto it = taps_.find(bundleID);
        if (it != taps_.end()) silentPasses_.erase(it->second.get());
        remove(bundleID);
    }
    if (!stalled.empty()) rebuild();
}

// An application that plays is tapped however long the hardware takes to tell its default output:
// the set is built again until the read succeeds (each failing build asks again).
void TapSet::scheduleReadRetry() {
    if (isClosed_ || readRetryTask_.pending()) return;
    readRetryTask_.set(Scheduler::current().after(kReadRetryDelay, alive_.guard([this] {
        readRetryTask_.clear();
        rebuild();
    })));
}

void TapSet::schedulePermissionRetry() {
    if (isRetrying_ || isClosed_) return;
    setRetrying(true);
    retryTask_.set(Scheduler::current().after(kRetryDelays[0], alive_.guard([this] { permissionRetryAttempt(0); })));
}

void TapSet::permissionRetryAttempt(int attempt) {
    retryTask_.clear();
    if (isClosed_ || !needsAudioCapturePermission_) {
        setRetrying(false);
        return;
    }
    setNeedsAudioCapturePermission(false);
    clear();
    // A failing start inside this rebuild finds the retry still running and schedules nothing.
    rebuild();
    const int next = attempt + 1;
    if (!needsAudioCapturePermission_ || next >= int(std::size(kRetryDelays))) {
        setRetrying(false);
        return;
    }
    retryTask_.set(Scheduler::current().after(kRetryDelays[next],
                                              alive_.guard([this, next] { permissionRetryAttempt(next); })));
}

void TapSet::scheduleCoverageDrop() {
    coverageDropTask_.set(Scheduler::current().after(kCoverageDropDelay, alive_.guard([this] {
        coverageDropTask_.clear();
        if (isClosed_ || host_.needsFullCoverage() || host_.isAnyAppCued()) return;
        std::vector<QString> drop;
        for (const auto& [bundleID, tap] : taps_)
            if (entryOf(bundleID).isDefault()) drop.push_back(bundleID);
        for (const QString& bundleID : drop) remove(bundleID);
    })));
}

void TapSet::cancelCoverageDrop() { coverageDropTask_.cancel(); }

// --- Shutdown ------------------------------------------------------------------------------------

void TapSet::close() {
    isClosed_ = true;
    // No retry runs any more, so the flag the windows read says so.
    retryTask_.cancel();
    readRetryTask_.cancel();
    setRetrying(false);
    coverageDropTask_.cancel();
}

bool TapSet::raiseQuietTapsToFullLevel() {
    bool raised = false;
    for (auto& [bundleID, tap] : taps_) {
        if (!tap->isMuted() && tap->volume() < 0.999f) {
            tap->setVolume(1.0f);
            raised = true;
        }
    }
    return raised;
}

// --- Observable fields ---------------------------------------------------------------------------

void TapSet::setRetrying(bool value) {
    if (assignIfChanged(isRetrying_, value)) emit isRetryingChanged();
}

void TapSet::setNeedsAudioCapturePermission(bool value) {
    if (assignIfChanged(needsAudioCapturePermission_, value)) emit needsAudioCapturePermissionChanged();
}

}  // namespace quellor
