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
        } else if (settingLength_ + length > kAddressBudget) {
            // Bounded by the controls there are, not by how often they move: only a flood of
            // addresses no control has runs into it.
            return {Outcome::Dropped, false};
        } else {
            settingLength_ += length;
            const QString address = message.address;
            settings_.insert(address, entries_.insert(entries_.end(), {std::move(message), sender}));
        }
    } else {
        if (actions_ >= kCapacity || actionLength_ + length > kAddressBudget) return {Outcome::Dropped, false};
        ++actions_;
        actionLength_ += length;
        entries_.push_back({std::move(message), sender});
    }
    const bool wake = !wakePending_;
    wakePending_ = true;
    return {outcome, wake};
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
