#pragma once
// A client's connection to the PipeWire server the environment names, on a thread loop of its own:
// the loop, its context, the core and the registry, with one listener on the core and one on the
// registry. The owner keeps its own state and proxies and hands its handlers to open().
//
// The context loads "client-rt.conf", as PipeWire's own players do: its realtime module gives the
// context's data thread (where filters marked for realtime processing run) a realtime policy, from
// RLIMIT_RTPRIO or the privilege to set one, or else through RTKit. Where the system refuses it,
// the thread runs as an ordinary one and that is logged once for the program.
//
// The loop thread asks for the priority the servers' and the session manager's own loops have (nice
// -11), or else runs as an ordinary thread; that is logged once for the program.
//
// Threads: open() and close() from one non-loop thread; the events run on the loop thread.
//
// Whoever takes the lock of a loop from another thread does it through lock() and unlock(), so that
// code which must only run under it can ask whether the calling thread holds it (lockHeldHere()):
// what PipeWire's data thread reads is changed by the holder of the loop's lock alone.

#include <pipewire/pipewire.h>

#include <cstdint>
#include <functional>

namespace quellor {

struct PipeWireLoop {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook coreListener{}, registryListener{};
    spa_hook controlHook{};  // marks the loop's thread as the lock's holder while it runs events
    pw_core_events coreEvents{};
    pw_registry_events registryEvents{};

    // The owner's handlers, each called with the `data` given to open().
    struct Handlers {
        void (*done)(void* data, std::uint32_t id, int seq);
        void (*error)(void* data, std::uint32_t id, int seq, int res, const char* message);
        void (*global)(void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                       std::uint32_t version, const spa_dict* props);
        void (*globalRemove)(void* data, std::uint32_t id);
    };

    PipeWireLoop() = default;
    PipeWireLoop(const PipeWireLoop&) = delete;
    PipeWireLoop& operator=(const PipeWireLoop&) = delete;
    ~PipeWireLoop() { close(); }

    // Connects, listens with `data` and starts the loop; `started` then runs with the loop's lock
    // held, before anything the main thread sends next. False when any step fails: what was made
    // stays for close().
    bool open(const char* threadName, const Handlers& handlers, void* data,
              const std::function<void()>& started = {});

    // Stops listening to the core and the registry: no handler runs from then on. Loop lock held
    // (or the loop stopped).
    void stopListening();

    // Whether the context's data thread runs with a realtime policy (SCHED_FIFO or SCHED_RR).
    bool dataThreadRealtime() const;
    // Raises the loop thread's priority to the servers' own (nice -11), or logs once that the
    // system refused it.
    void raiseLoopPriority();

    // Takes and lets go of `loop`'s lock from a thread other than the loop's, recursively as
    // pw_thread_loop_lock() does; the calling thread counts as its holder in between (also while it
    // waits on the loop, which lets the lock go: the thread runs nothing meanwhile).
    static void lock(pw_thread_loop* loop);
    static void unlock(pw_thread_loop* loop);
    // Whether the calling thread holds the lock of a loop: it runs that loop's events (the loop's
    // thread holds its lock whenever it is not polling), or it is between lock() and unlock().
    static bool lockHeldHere();

    // Stops the loop (nothing runs on it from then on), then removes the listeners and lets go of
    // the registry, the core, the context and the loop. The owner lets go of its own proxies
    // before, under the loop's lock, or after the stop and before this. Safe to call again.
    void close();
};

}  // namespace quellor
