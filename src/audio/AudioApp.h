#pragma once
// One source application: every process object that plays or records on its behalf, folded
// together. Plain value; identity (for list views) is `id` alone, equality covers every field.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace quellor {

class RunningApplications;

struct AudioApp {
    std::int32_t id = 0;  // process id of the application (the responsible one for helpers)
    QString bundleID;     // empty when the application reports none
    QString name;
    std::vector<std::uint32_t> objectIDs;  // ascending; empty for a silent ordinary application
    bool isPlaying = false;
    bool isRecording = false;
    // The output devices (UIDs, sorted) that its streams chose to play on themselves, or that the
    // user sent them to outside the mixer; empty when they follow the default output.
    QStringList chosenOutputUIDs;

    bool operator==(const AudioApp&) const = default;
};

// The one output device the application's streams chose to play on (a UID), when they chose one
// and no other; empty otherwise.
inline QString chosenOutputUID(const AudioApp& app) {
    return app.chosenOutputUIDs.size() == 1 ? app.chosenOutputUIDs.front() : QString();
}

// The icon name of the running application with the app's process id, or the generic
// application icon.
QString appIcon(const AudioApp& app, const RunningApplications& running);

}  // namespace quellor
