/*
 * Builds the application list from the hardware's process objects. refresh() maps each object's
 * process id to the application responsible for it and gathers, per application, its objects, its
 * playing and recording flags and the output devices its streams chose. start() sets up two ways
 * to run refresh(): a process-list listener that goes through scheduleRefresh(), and a repeating
 * poll. refresh() then keeps one device listener per process object it grouped, so a stream moved
 * to another device also schedules a refresh. A new list replaces the old one, and is announced
 * and logged, only when it differs.
 */
#include "audio/AudioProcessMonitor.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <map>

#include "audio/HALProperties.h"
#include "audio/MainThreadListener.h"
#include "audio/NameOrder.h"
#include "platform/RunningApplications.h"

namespace quellor {
namespace {

// One application's process objects as refresh() gathers them; the flags and the chosen outputs
// are the union over all its objects.
struct Group {
    RunningApplication app;
    std::vector<std::uint32_t> objects;
    bool playing = false;
    bool recording = false;
    QStringList chosenOutputs;
};

// A failed read yields no id, so refresh() skips the object and logGrouping() logs it with pid -1.
std::optional<std::int32_t> readPID(std::uint32_t object) {
    try {
        std::int32_t pid = 0;
        readHALProperty32(hal::kProcessPID, hal::kScopeGlobal, pid, object);
        return pid;
    } catch (const HALError&) {
        return std::nullopt;
    }
}

bool readFlag(std::uint32_t selector, std::uint32_t object) {
    // Stays 0 when the read throws, so a failed read counts as false.
    std::uint32_t value = 0;
    try {
        readHALProperty32(selector, hal::kScopeGlobal, value, object);
    } catch (const HALError&) {
    }
    return value != 0;
}

// Prefers the application of the responsible process, and falls back to the process's own
// application when the responsible one is not found among the running applications.
std::optional<RunningApplication> owningApplication(const RunningApplications& running, std::int32_t pid) {
    if (auto app = running.application(responsiblePID(running, pid))) return app;
    return running.application(pid);
}

const char* yesNo(bool value) { return value ? "true" : "false"; }

// The output devices a process object's streams chose; none where the hardware tells none.
QStringList chosenOutputs(std::uint32_t object) {
    // On a failed read the QVariant stays empty, and converting it gives an empty list.
    QVariant value;
    try {
        readHALProperty64(hal::kProcessDevices, hal::kScopeOutput, value, object);
    } catch (const HALError&) {
    }
    return value.toStringList();
}

}  // namespace

// A helper with pid 812 whose responsible process is 640 gives 640; a lookup that gives nothing, 0
// or a negative id gives 812 back.
std::int32_t responsiblePID(const RunningApplications& running, std::int32_t pid) {
    auto owner = running.responsibleProcess(pid);
    return owner && *owner > 0 ? *owner : pid;
}

AudioProcessMonitor::AudioProcessMonitor(RunningApplications& running, QObject* parent)
    : QObject(parent), running_(running) {}

AudioProcessMonitor::~AudioProcessMonitor() = default;

void AudioProcessMonitor::start() {
    // A pending poll marks the monitor as started, so a second call adds no second listener or
    // timer.
    if (pollTask_.pending()) return;
    listListener_ = listenOnMainThread(hal::kSystemObject, hal::kProcessObjectList, hal::kScopeGlobal, alive_,
                                       [this] { scheduleRefresh(); });
    pollTask_.set(Scheduler::current().every(kPollSeconds, alive_.guard([this] { refresh(); })));
    // Fills the list now rather than waiting for the first poll.
    refresh();
}

void AudioProcessMonitor::scheduleRefresh() {
    // Every notification sets this slot again; the header's single refresh, 0.1 s after the last
    // of a burst, relies on that.
    pendingRefresh_.set(Scheduler::current().after(kDebounceSeconds, alive_.guard([this] {
        pendingRefresh_.clear();
        refresh();
    })));
}

void AudioProcessMonitor::refresh() {
    std::vector<std::uint32_t> objects;
    try {
        objects = readUInt32ArrayProperty(hal::kProcessObjectList, hal::kScopeGlobal, hal::kSystemObject);
    } catch (const HALError&) {
        // The previous list stays published unchanged.
        log_.error("Failed to read HAL process list");
        return;
    }

    const std::optional<QString> own = running_.ownBundleIdentifier();
    std::map<std::int32_t, Group> groups;
    for (std::uint32_t object : objects) {
        auto pid = readPID(object);
        if (!pid) continue;
        auto app = owningApplication(running_, *pid);
        // An object is dropped when no running application owns it or its application reports no
        // bundle identifier.
        if (!app || !app->bundleIdentifier) continue;
        if (own && app->bundleIdentifier == own) continue;  // never list ourselves
        // Keyed by the application's process id rather than the object's, so objects of different
        // helpers meet in one group; try_emplace keeps the group already there.
        auto [it, inserted] = groups.try_emplace(app->processIdentifier, Group{*app, {}, false, false, {}});
        Group& group = it->second;
        group.objects.push_back(object);
        // Once a flag is set the group's later objects need not be asked.
        if (!group.playing) group.playing = readFlag(hal::kProcessIsRunningOutput, object);
        if (!group.recording) group.recording = readFlag(hal::kProcessIsRunningInput, object);
        // Outputs pile up from every object; sorting and removing duplicates below makes them
        // comparable between refreshes.
        group.chosenOutputs << chosenOutputs(object);
        // A stream sent to another device changes no process list: its process object tells.
        if (!deviceListeners_.count(object))
            deviceListeners_[object] =
                listenOnMainThread(object, hal::kProcessDevices, hal::kScopeOutput, alive_, [this] { scheduleRefresh(); });
    }
    // Drops the listeners of objects that left the process list.
    for (auto it = deviceListeners_.begin(); it != deviceListeners_.end();) {
        if (std::find(objects.begin(), objects.end(), it->first) == objects.end()) it = deviceListeners_.erase(it);
        else ++it;
    }

    std::vector<AudioApp> apps;
    for (auto& [key, group] : groups) {
        // A silent group is listed only for an ordinary (Regular) application; silent helpers and
        // background applications disappear.
        if (!group.playing && !group.recording && group.app.activationPolicy != ActivationPolicy::Regular) continue;
        AudioApp app;
        app.id = key;
        app.bundleID = group.app.bundleIdentifier.value_or(QString());
        app.name = group.app.localizedName.value_or(
            group.app.bundleIdentifier.value_or(QStringLiteral("pid %1").arg(key)));
        app.objectIDs = group.objects;
        std::sort(app.objectIDs.begin(), app.objectIDs.end());
        app.isPlaying = group.playing;
        app.isRecording = group.recording;
        group.chosenOutputs.sort();
        group.chosenOutputs.removeDuplicates();
        app.chosenOutputUIDs = group.chosenOutputs;
        apps.push_back(std::move(app));
    }

    // The second pass adds running ordinary applications that own no process objects, matched by
    // bundle identifier so none is listed twice; they have no objects and both flags false.
    QSet<QString> listed;
    for (const AudioApp& app : apps) listed.insert(app.bundleID);
    for (const RunningApplication& r : running_.runningApplications()) {
        if (r.activationPolicy != ActivationPolicy::Regular) continue;
        if (!r.bundleIdentifier || r.bundleIdentifier->isEmpty() || r.bundleIdentifier == own ||
            listed.contains(*r.bundleIdentifier))
            continue;
        AudioApp app;
        app.id = r.processIdentifier;
        app.bundleID = *r.bundleIdentifier;
        app.name = r.localizedName.value_or(*r.bundleIdentifier);
        apps.push_back(std::move(app));
    }

    NameOrder names;
    // Stable, so applications whose names NameOrder ranks equal keep the order they were gathered
    // in.
    std::stable_sort(apps.begin(), apps.end(), [&](const AudioApp& a, const AudioApp& b) {
        if (a.isPlaying != b.isPlaying) return a.isPlaying;
        return names(a.name, b.name);
    });

    // Compares every field of every entry, so a change of flags, objects or outputs alone also
    // publishes.
    if (apps == apps_) return;
    apps_ = std::move(apps);
    emit appsChanged();

    QStringList summary;
    for (const AudioApp& app : apps_) summary.append(app.isPlaying ? app.name + QLatin1Char('*') : app.name);
    log_.info("Apps: %ld/%ld HAL processes — %s", static_cast<long>(apps_.size()), static_cast<long>(objects.size()),
              qPrintable(summary.join(QStringLiteral(", "))));
    logGrouping(objects);
}

// Debug dump: each listed application's objects, then every object that ended in no listed
// application (no pid, no bundle identifier, the program's own, or a silent non-ordinary group).
void AudioProcessMonitor::logGrouping(const std::vector<std::uint32_t>& objects) const {
    QSet<std::uint32_t> grouped;
    for (const AudioApp& app : apps_) {
        QStringList ids;
        for (std::uint32_t id : app.objectIDs) {
            ids.append(QString::number(id));
            grouped.insert(id);
        }
        log_.debug("GROUP %s objects=[%s] playing=%s", qPrintable(app.bundleID),
                   qPrintable(ids.join(QStringLiteral(", "))), yesNo(app.isPlaying));
    }
    for (std::uint32_t object : objects) {
        if (grouped.contains(object)) continue;
        std::int32_t pid = readPID(object).value_or(-1);
        std::int32_t owner = responsiblePID(running_, pid);
        QString bundle = QStringLiteral("?");
        // The same order as owningApplication(): the responsible process first, then the process
        // itself.
        for (std::int32_t candidate : {owner, pid}) {
            auto app = running_.application(candidate);
            if (app && app->bundleIdentifier) {
                bundle = *app->bundleIdentifier;
                break;
            }
        }
        log_.debug("UNGROUPED object=%u pid=%d owner=%d bundle=%s out=%s", object, pid, owner, qPrintable(bundle),
                   yesNo(readFlag(hal::kProcessIsRunningOutput, object)));
    }
}

}  // namespace quellor
