#include "platform/PipeWireLoop.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include <QDBusConnection>
#include <QDBusMessage>

#include "base/Logger.h"

namespace quellor {

namespace {

// How many loop locks the thread holds through PipeWireLoop::lock(), and whether it is a loop's
// thread between two polls.
thread_local int tLocksHeld = 0;
thread_local bool tRunsLoopEvents = false;

// On the loop's thread, around its poll: the thread loop lets its lock go just before and takes it
// again just after (its own hooks run outside ours).
const spa_loop_control_hooks& loopThreadHooks() {
    static const spa_loop_control_hooks hooks = [] {
        spa_loop_control_hooks h{};
        h.version = SPA_VERSION_LOOP_CONTROL_HOOKS;
        h.before = [](void*) { tRunsLoopEvents = false; };
        h.after = [](void*) { tRunsLoopEvents = true; };
        return h;
    }();
    return hooks;
}

// RTKit, the desktop's broker of thread priorities, where the process may not raise its own: a
// blocking call on the system bus, half a second at the most.
bool raiseThroughRealtimeKit(pid_t thread, int niceLevel) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.RealtimeKit1"),
                                                       QStringLiteral("/org/freedesktop/RealtimeKit1"),
                                                       QStringLiteral("org.freedesktop.RealtimeKit1"),
                                                       QStringLiteral("MakeThreadHighPriority"));
    call << quint64(thread) << qint32(niceLevel);
    return bus.call(call, QDBus::Block, 500).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool PipeWireLoop::open(const char* threadName, const Handlers& handlers, void* data,
                        const std::function<void()>& started) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
    coreEvents = {};
    coreEvents.version = PW_VERSION_CORE_EVENTS;
    coreEvents.done = handlers.done;
    coreEvents.error = handlers.error;
    registryEvents = {};
    registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    registryEvents.global = handlers.global;
    registryEvents.global_remove = handlers.globalRemove;
    loop = pw_thread_loop_new(threadName, nullptr);
    if (!loop) return false;
    context = pw_context_new(pw_thread_loop_get_loop(loop),
                             pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (!context) return false;
    static std::atomic<bool> refusalLogged{false};
    if (!dataThreadRealtime() && !refusalLogged.exchange(true))
        Logger(QStringLiteral("PipeWire"))
            .error("The system refused realtime priority to PipeWire's data thread: Quellor's mix runs as an "
                   "ordinary thread and may drop out under load (allow RLIMIT_RTPRIO or run RTKit)");
    pw_loop_add_hook(pw_thread_loop_get_loop(loop), &controlHook, &loopThreadHooks(), nullptr);
    lock(loop);
    core = pw_context_connect(context, nullptr, 0);
    if (core) {
        pw_core_add_listener(core, &coreListener, &coreEvents, data);
        registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(registry, &registryListener, &registryEvents, data);
    }
    const bool running = core && pw_thread_loop_start(loop) == 0;
    if (running && started) started();
    unlock(loop);
    if (running) raiseLoopPriority();
    return running;
}

// The session manager and the servers run their loops at nice -11, as PipeWire's realtime module
// sets them: on a busy machine an ordinary thread loses every race with them, and a new stream of
// a tapped application is linked to its device before the loop has sent it to its sink. The loop
// asks for the same level: directly (RLIMIT_NICE or the privilege), or else through RTKit.
void PipeWireLoop::raiseLoopPriority() {
    constexpr int kNiceLevel = -11;
    struct Attempt {
        pw_thread_loop* loop = nullptr;
        pid_t thread = 0;
        bool raised = false, done = false;
    } attempt{loop};
    // An event of the loop runs on its thread; this one waits for it a second at the most.
    lock(loop);
    spa_source* event = pw_loop_add_event(
        pw_thread_loop_get_loop(loop),
        [](void* data, std::uint64_t) {
            auto& a = *static_cast<Attempt*>(data);
            a.thread = pid_t(syscall(SYS_gettid));
            a.raised = setpriority(PRIO_PROCESS, id_t(a.thread), kNiceLevel) == 0;
            a.done = true;
            pw_thread_loop_signal(a.loop, false);
        },
        &attempt);
    if (event) {
        pw_loop_signal_event(pw_thread_loop_get_loop(loop), event);
        timespec deadline{};
        pw_thread_loop_get_time(loop, &deadline, SPA_NSEC_PER_SEC);
        while (!attempt.done)
            if (pw_thread_loop_timed_wait_full(loop, &deadline) != 0) break;
        pw_loop_destroy_source(pw_thread_loop_get_loop(loop), event);
    }
    unlock(loop);
    if (attempt.raised || (attempt.thread > 0 && raiseThroughRealtimeKit(attempt.thread, kNiceLevel))) return;
    static std::atomic<bool> refusalLogged{false};
    if (!refusalLogged.exchange(true))
        Logger(QStringLiteral("PipeWire"))
            .error("The system refused a higher priority to Quellor's PipeWire thread: on a busy machine a tapped "
                   "application's new sounds may be heard before its strip takes them (allow RLIMIT_NICE or run RTKit)");
}

bool PipeWireLoop::dataThreadRealtime() const {
    pw_data_loop* data = context ? pw_context_get_data_loop(context) : nullptr;
    spa_thread* thread = data ? pw_data_loop_get_thread(data) : nullptr;
    if (!thread) return false;
    int policy = SCHED_OTHER;
    sched_param param{};
    if (pthread_getschedparam(reinterpret_cast<pthread_t>(thread), &policy, &param) != 0) return false;
    policy &= ~SCHED_RESET_ON_FORK;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

void PipeWireLoop::stopListening() {
    if (registryListener.link.next) spa_hook_remove(&registryListener);
    if (coreListener.link.next) spa_hook_remove(&coreListener);
    registryListener = {};
    coreListener = {};
}

void PipeWireLoop::lock(pw_thread_loop* loop) {
    pw_thread_loop_lock(loop);
    ++tLocksHeld;
}

void PipeWireLoop::unlock(pw_thread_loop* loop) {
    --tLocksHeld;
    pw_thread_loop_unlock(loop);
}

bool PipeWireLoop::lockHeldHere() { return tLocksHeld > 0 || tRunsLoopEvents; }

void PipeWireLoop::close() {
    if (!loop) return;
    pw_thread_loop_stop(loop);
    stopListening();
    if (controlHook.link.next) spa_hook_remove(&controlHook);
    controlHook = {};
    if (registry) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    if (core) pw_core_disconnect(core);
    if (context) pw_context_destroy(context);
    pw_thread_loop_destroy(loop);
    loop = nullptr;
    context = nullptr;
    core = nullptr;
    registry = nullptr;
}

}  // namespace quellor
