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
// The settings are written first and the setups file a moment later, so settings that lack a
// record the setup holds may also be newer than the setup: the record went back to the defaults
// (which the settings do not store) or was reset, and a kill came before the setups file caught
// up. Every capture of the current setup therefore leaves its stamp in the settings, in the same
// save as the change it captured ("mixCapture": the setup's id and the capture's modifiedAt); when
// the stamp the settings hold is later than the current setup's modifiedAt, the settings are the
// newer home and hold the whole mix: nothing is taken from the setup and nothing is told.
//
// When the setups were lost (damaged or emptied with no good backup, or gone although the
// settings are a saved run's), nothing can give back what the settings lack, and nothing tells
// for sure that they lack anything. What they hold themselves is read for signs: an application
// that a console strip or a strip style names but that has no record (it may be at full level,
// or its record was lost), and whatever the backup of the settings (the save before the last)
// holds that the file does not: application records, the PHONES level, strip styles, the
// console's strips. Any sign counts: such a start keeps every recording until the cap is set
// again and says the mix may be incomplete.
//
// Threads: main thread (reads the user defaults).
#include <optional>

#include "app/UserNotices.h"
#include "engine/MixerEngine.h"
#include "setups/MixSession.h"

namespace quellor {

class SessionManager;
class UserDefaults;

struct MixAtStart {
    static constexpr const char* kCaptureKey = "mixCapture";

    // The parts the engine takes in place of the stored ones (the settings' records completed by
    // the setup's); nothing when the setup adds nothing.
    std::optional<MixerEngine::StartingMix> mix;
    // Of what was taken, the parts that are not the defaults: the settings, read as they are,
    // lacked them. Told to the user, and the recording cap such settings hold is not trusted.
    UserNotices::MixTaken taken;
    // What the settings seem to lack with the setups lost: nothing could give it back. Told, and
    // the cap is not trusted either.
    UserNotices::MixTaken lacking;
    // The settings were saved after the setups file was last written: their mix is the newest.
    bool settingsNewer = false;
    bool settingsLackedMix() const { return taken.any() || lacking.any(); }

    // `setupsLost`: no setups file was read although the program ran before.
    static MixAtStart choose(const UserDefaults& settings, const std::optional<MixSession>& current,
                             bool setupsStartedAfresh, bool setupsLost = false);
    // Stamps `settings` with the capture the current setup of `sessions` now holds (see above). Run
    // after each capture the mix changes make, before the settings are written.
    static void noteCapture(UserDefaults& settings, const SessionManager& sessions);
};

}  // namespace quellor
