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
            entries_.erase(*waiting);
            *waiting = entries_.insert(entries_.end(), {std::move(message), sender});
            outcome = Outcome::Replaced;
        } else if (entries_.size() >= kCapacity || settingLength_ + length > kAddressBudget) {
            return {Outcome::Dropped, false};
        } else {
            settingLength_ += length;
            const QString address = message.address;
            settings_.insert(address, entries_.insert(entries_.end(), {std::move(message), sender}));
        }
    } else {
        if (entries_.size() >= kCapacity || actionLength_ + length > kAddressBudget) return {Outcome::Dropped, false};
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
