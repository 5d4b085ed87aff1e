#pragma once
// Admitted OSC messages on their way from the listener thread to the main thread, and all that
// waits while the program starts (the listener holds delivery until the engine can take it). The
// inbox is bounded, so a sender that outpaces the main thread costs bounded memory and bounded
// main-thread work, and no kind of message can push out another:
// - a setting (a message whose latest value stands for every earlier one of its address: a level,
//   a fader, a cue turned on or off) waits once per address: a newer one replaces the one still
//   waiting and takes its own place in the order, so that what waits is bounded by the number of
//   controls, never by how often they move. The addresses of the controls that exist (those given
//   to setRoomFor: the running applications' levels, the strips' faders) always find room, as
//   there are only so many of them; every other address shares kAddressBudget characters;
// - every other message acts each time it arrives (a toggle, a step, a record command, a slot
//   assignment, a setup) and waits in arrival order, up to kCapacity of them;
// - a message that finds no room of its own kind is dropped, and the caller counts it. A flood of
//   levels never costs a record command its place, nor a flood of buttons a level, nor a flood of
//   levels for addresses no control has the level of a control that exists.
// The main thread takes what waits in arrival order (a setting at its latest arrival). Only the
// first message after a take asks for a wake-up, so at most one hop to the main thread is pending
// at any time.
//
// Threads: push() from the listener thread, take() from the main thread. Each holds the lock for a
// few steps of its own only, so the listener never waits for work on the main thread.

#include <QHash>
#include <QSet>
#include <QString>
#include <list>
#include <mutex>
#include <vector>

#include "platform/NetworkEndpoint.h"
#include "remote/OSCMessage.h"

namespace quellor {

class OSCInbox {
public:
    static constexpr std::size_t kCapacity = 256;         // messages that act once, waiting
    static constexpr qsizetype kAddressBudget = 1 << 16;  // characters of the addresses of each kind

    enum class Kind {
        Setting,  // its latest value stands for every earlier one of its address
        Action    // acts each time it arrives
    };
    struct Entry {
        OSCMessage message;
        NetworkEndpoint sender;
    };
    enum class Outcome { Queued, Replaced, Dropped };
    struct Pushed {
        Outcome outcome;
        bool wake;          // the inbox was taken since the last wake-up: post one take to the main thread
        bool held = false;  // it came while delivery was held (the program starting)
    };

    // A setting replaces the waiting message of its address (value and sender).
    Pushed push(OSCMessage message, const NetworkEndpoint& sender, Kind kind);
    // The addresses of settings that always find room (replacing those given before).
    void setRoomFor(QSet<QString> addresses);
    // Whether delivery is held (while the program starts): pushes say so, so that what is dropped
    // is told with its reason.
    void setHeld(bool held);
    // Every waiting message, in arrival order; the inbox is empty afterwards.
    std::vector<Entry> take();
    std::size_t size() const;

private:
    using Waiting = std::list<Entry>;
    mutable std::mutex lock_;
    Waiting entries_;
    QHash<QString, Waiting::iterator> settings_;  // address -> its entry, for the settings waiting
    QSet<QString> roomFor_;                       // addresses that never count against the budget
    bool held_ = false;
    std::size_t actions_ = 0;
    qsizetype settingLength_ = 0;  // characters of the addresses of the settings waiting
    qsizetype actionLength_ = 0;   // and of the actions
    bool wakePending_ = false;
};

}  // namespace quellor
