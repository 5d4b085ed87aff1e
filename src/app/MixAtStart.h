#pragma once
// Where the mix the engine starts from comes from. The mix has two homes: the settings and the
// current setup, each written after every change. The settings win as long as they hold it; where
// they hold none or less of it than the current setup (their file lost, read from the backup a save
// behind, emptied or replaced by one that holds only the companion's codes), the parts they lack
// come from the setup, so that no application plays louder than the user left it and no blank mix
// is later captured over the setup. A setup made afresh at this start (no setups file read) holds
// nothing of the user's and gives nothing.
//
// Threads: main thread (reads the user defaults).
#include <optional>

#include "engine/MixerEngine.h"
#include "setups/MixSession.h"

namespace quellor {

class UserDefaults;

struct MixAtStart {
    // The parts taken from the current setup; nothing when the settings hold the whole mix.
    std::optional<MixerEngine::StartingMix> mix;
    // The settings, read as they are, lacked mix the current setup holds: they are not what the
    // program left (told to the user, and the recording cap they hold is not trusted).
    bool settingsLackedMix = false;

    static MixAtStart choose(const UserDefaults& settings, const std::optional<MixSession>& current,
                             bool setupsStartedAfresh);
};

}  // namespace quellor
