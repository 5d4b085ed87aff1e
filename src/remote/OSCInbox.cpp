#include "remote/OSCInbox.h"

#include <iterator>

namespace quellor {

OSCInbox::Pushed OSCInbox::push(OSCMessage message, const NetworkEndpoint& sender, Kind kind) {
    std::lock_guard lock(lock_);
    Outcome outcome = Outcome::Queued;
    const qsizetype length = message.address.size();
    if (kind == Kind::Setting) {
        auto waiting = settings_.find(message.address);
        if (waiting != settings_.end()) {
            // The newer value waits where it arrived: after whatever came between the two, so that a
            // button pressed meanwhile (a cue toggled, a strip given another source) acts before it.
            entries_.splice(entries_.end(), entries_, *waiting);
            Entry& entry = entries_.back();
            entry.message.value = message.value;
            entry.sender = sender;
            outcome = Outcome::Replaced;
        } else if (!roomFor_.contains(message.address) && settingLength_ + length > kAddressBudget) {
            // Bounded by the controls there are, not by how often they move: only a flood of
            // addresses no control has runs into it, and the controls that exist keep their room.
            return {Outcome::Dropped, false, held_};
        } else {
            if (!roomFor_.contains(message.address)) settingLength_ += length;
            const QString address = message.address;
            settings_.insert(address, entries_.insert(entries_.end(), {std::move(message), sender}));
        }
    } else {
        if (actions_ >= kCapacity || actionLength_ + length > kAddressBudget) return {Outcome::Dropped, false, held_};
        ++actions_;
        actionLength_ += length;
        entries_.push_back({std::move(message), sender});
    }
    const bool wake = !wakePending_;
    wakePending_ = true;
    return {outcome, wake, held_};
}

void OSCInbox::setRoomFor(QSet<QString> addresses) {
    // Swapped under the lock; the set replaced is freed with the argument, after the lock is let go.
    std::lock_guard lock(lock_);
    roomFor_.swap(addresses);
}

void OSCInbox::setHeld(bool held) {
    std::lock_guard lock(lock_);
    held_ = held;
}

std::vector<OSCInbox::Entry> OSCInbox::take() {
    Waiting taken;
    {
        std::lock_guard lock(lock_);
        taken.swap(entries_);
        settings_.clear();
        actions_ = 0;
        settingLength_ = actionLength_ = 0;
        wakePending_ = false;
    }
    return std::vector<Entry>(std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
}

std::size_t OSCInbox::size() const {
    std::lock_guard lock(lock_);
    return entries_.size();
}

}  // namespace quellor
