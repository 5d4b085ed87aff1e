/*
 * Each test gets a simulated audio hardware that is installed globally, with stderr logging off
 * and a virtual IO driver running, and all of it is undone in the destructor. The MixerEngine is
 * built only on the first call to engine(). Its platform pieces come from this fixture, and its
 * scheduled jobs run inline on the caller. Helpers add simulated devices and applications to both
 * the hardware and the running-application list and look up the engine's taps by bundle id.
 */
#include "EngineFixture.h"

#include <chrono>

#include "audio/VolumeWriteQueue.h"
#include "platform/StreamConfiguration.h"

namespace quellor::test {

EngineFixture::EngineFixture() {
    // Installed first, before anything here uses AudioHardware.
    AudioHardware::install(&hardware);
    Logger::setStderrEnabled(false);
    // IO cycles run in virtual time, so taps render as the tests advance.
    hardware.io().startVirtualDriver(512);
}

EngineFixture::~EngineFixture() {
    // The engine goes first so it queues no more volume writes. The queues are then drained, the
    // drivers stopped, and runPending delivers what was still posted before the hardware is
    // uninstalled.
    engine_.reset();
    // Volume writes run on threads of their own, write to this hardware and report back through
    // this test's scheduler: they are over before either goes.
    using namespace std::chrono_literals;
    EXPECT_TRUE(VolumeWriteQueue::shared().waitUntilIdle(5s));
    EXPECT_TRUE(VolumeWriteQueue::system().waitUntilIdle(5s));
    hardware.io().stopDrivers();
    scheduler().runPending();
    AudioHardware::install(nullptr);
    Logger::setStderrEnabled(true);
}

AudioObjectID EngineFixture::addOutputDevice(const QString& uid, int channels, double rate, std::uint32_t transport) {
    SimulatedDevice device;
    device.uid = uid;
    device.name = uid;
    device.transport = transport;
    // One output stream with `channels` channels, plus main-volume, volume-scalar and mute
    // controls. The uid also serves as the name.
    device.output.streams = StreamConfiguration{{std::uint32_t(channels)}};
    device.output.virtualMainVolume = SimulatedDevice::Volume{};
    device.output.volumeScalar = SimulatedDevice::Volume{};
    device.output.mute = SimulatedDevice::Mute{};
    device.sampleRate = rate;
    return hardware.addDevice(device);
}

AudioObjectID EngineFixture::addApp(std::int32_t pid, const QString& bundleID, bool playing, const QString& name) {
    RunningApplication app;
    app.processIdentifier = pid;
    app.bundleIdentifier = bundleID;
    // An empty name falls back to the bundle id.
    app.localizedName = name.isEmpty() ? bundleID : name;
    app.activationPolicy = ActivationPolicy::Regular;
    running.launch(app);
    SimulatedProcess process;
    process.pid = pid;
    process.bundleID = bundleID;
    process.name = *app.localizedName;
    process.runningOutput = playing;
    // The returned hardware id is what quitApp needs later.
    return hardware.addProcess(process);
}

void EngineFixture::quitApp(std::int32_t pid, AudioObjectID process) {
    hardware.removeProcess(process);
    running.quit(pid);
}

MixerEngine& EngineFixture::engine() {
    if (!engine_) {
        engine_ = std::make_unique<MixerEngine>(MixerEngine::Platform{
            running, bluetooth, [](std::function<void()> job) { job(); }, &remote}, defaults());
        // Blocking waits are not performed; their lengths are recorded in `waits`.
        engine_->setBlockingWait([this](double seconds) { waits.push_back(seconds); });
    }
    return *engine_;
}

void EngineFixture::startEngine() {
    engine().start();
    settle();
}

AudioApp EngineFixture::app(const QString& bundleID) {
    for (const AudioApp& a : engine().processMonitor().apps())
        if (a.bundleID == bundleID) return a;
    // A non-fatal failure, followed by a default AudioApp.
    ADD_FAILURE() << "no running application " << qPrintable(bundleID);
    return {};
}

ProcessTap* EngineFixture::tap(const QString& bundleID) {
    return engine().taps().find(bundleID);
}

AudioObjectID EngineFixture::tapAggregate(const QString& bundleID) {
    ProcessTap* t = tap(bundleID);
    // 0 when the app has no tap.
    return t ? t->aggregateID() : 0;
}

QStringList EngineFixture::tappedApps() {
    QStringList ids;
    for (const auto& [id, t] : engine().taps().live()) ids.append(id);
    return ids;
}

}  // namespace quellor::test
