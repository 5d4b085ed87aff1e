#pragma once
// Where the mix the engine starts from comes from. The mix has two homes, the settings and the
// current setup, each written after every change, and it is put together record by record: every
// application record, the PHONES level, every strip style and the console's strips that the
// settings lack and the current setup holds come from the setup; whatever the settings hold wins.
// So settings that lost part of the mix (an older copy restored or synced from another computer, a
// file emptied or replaced by one that holds only the companion's codes) start no application
// louder than the user left it, and the first capture drops nothing from the setup. Settings that
// were lost or read from their backup (a save behind) give way to the setup for the whole mix. A
// setup made afresh at this start (no setups file read) holds nothing of the user's and gives
// nothing.
//
// Threads: main thread (reads the user defaults).
#include <optional>

#include "app/UserNotices.h"
#include "engine/MixerEngine.h"
#include "setups/MixSession.h"

namespace quellor {

class UserDefaults;

struct MixAtStart {
    // The parts the engine takes in place of the stored ones (the settings' records completed by
    // the setup's); nothing when the setup adds nothing.
    std::optional<MixerEngine::StartingMix> mix;
    // Of what was taken, the parts that are not the defaults: the settings, read as they are,
    // lacked them. Told to the user, and the recording cap such settings hold is not trusted.
    UserNotices::MixTaken taken;
    bool settingsLackedMix() const { return taken.any(); }

    static MixAtStart choose(const UserDefaults& settings, const std::optional<MixSession>& current,
                             bool setupsStartedAfresh);
};

}  // namespace quellor
