#pragma once
// What a process tap captures: a mixdown of the listed process objects, stereo or mono, and what
// happens to their own output while the tap exists. A tap that names applications also takes in
// every process of theirs that starts while it exists, from that process's first sound; one that
// lists no process then waits for the next copy of its application.
//
// Threads: a plain value.

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/AudioConstants.h"

namespace quellor {

struct TapDescription {
    enum class MuteBehavior : std::uint32_t {
        unmuted = 0,          // the processes keep playing on their own devices
        muted = 1,            // silent on their own devices while the tap exists
        mutedWhenTapped = 2,  // silent while a running aggregate device reads the tap
    };

    std::vector<AudioObjectID> processes;
    // The applications (bundle identifiers) whose new processes join the tap as they start.
    std::vector<QString> bundleIDs;
    bool mono = false;  // false: a stereo mixdown
    QString uuid;       // names the tap in an aggregate description's "taps"
    MuteBehavior muteBehavior = MuteBehavior::unmuted;
    bool isPrivate = false;
    QString name;
    // Where the hardware lets a stream choose its device (kProcessDevices): true, a stream of the
    // processes that chose a device other than the one the tap's aggregate plays on keeps playing
    // there, untapped; false, every stream of theirs is tapped, wherever it was aimed.
    bool keepsChosenDevices = false;

    friend bool operator==(const TapDescription&, const TapDescription&) = default;
};

}  // namespace quellor
