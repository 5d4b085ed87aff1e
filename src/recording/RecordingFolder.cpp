#include "recording/RecordingFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "base/Logger.h"
#include "base/UserDefaults.h"

namespace quellor {

namespace {
const Logger& folderLog() {
    static const Logger logger("Recording");
    return logger;
}
}  // namespace

std::optional<QString> RecordingFolder::resolve() {
    const auto data = UserDefaults::standard().dataValue(kBookmarkKey);
    if (!data) return std::nullopt;
    const QString path = QString::fromUtf8(*data);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || !info.isDir()) {
        folderLog().error("Recording folder bookmark could not be resolved; using the container");
        return std::nullopt;
    }
    return QDir::cleanPath(path);
}

namespace {

// Whether `folder` holds a take (a WAV file).
bool holdsTakes(const QString& folder) {
    return !QDir(folder).entryList({QStringLiteral("*.wav"), QStringLiteral("*.WAV")}, QDir::Files).isEmpty();
}

}  // namespace

QString RecordingFolder::containerFolder() {
    const QString homeMusic = QDir::home().filePath(QStringLiteral("Music"));
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (music.isEmpty()) music = homeMusic;
    // The desktop's music folder may name a file (a mistyped user-dirs.dirs): the takes go to the
    // default music folder rather than loose somewhere else, and the log says why.
    if (QFileInfo::exists(music) && !QFileInfo(music).isDir() && QDir::cleanPath(music) != QDir::cleanPath(homeMusic)) {
        folderLog().error("The music folder %s is not a folder; recordings go to %s", qPrintable(music),
                          qPrintable(QDir(homeMusic).filePath("Quellor")));
        music = homeMusic;
    }
    const QString folder = QDir(music).filePath("Quellor");
    // Takes that earlier versions wrote to ~/Music/Quellor, beside a desktop music folder of another
    // name (~/Musik), stay where they are, and the next ones join them, until the user chooses.
    const QString earlier = QDir::home().filePath(QStringLiteral("Music/Quellor"));
    if (QDir::cleanPath(folder) != QDir::cleanPath(earlier) && !QFileInfo(folder).isDir() && holdsTakes(earlier))
        return earlier;
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir()) return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    folderLog().error("The recordings folder %s cannot be made; recordings go to %s", qPrintable(folder),
                      qPrintable(documents));
    QDir().mkpath(documents);
    return documents;
}

QString RecordingFolder::current() {
    return resolve().value_or(containerFolder());
}

void RecordingFolder::reveal(const Opener& open) {
    const auto chosen = resolve();
    const QString folder = chosen.value_or(containerFolder());
    QDir().mkpath(folder);
    if (open) {
        open(folder);
    } else {
        QProcess::startDetached("xdg-open", {folder});
    }
    endAccess(chosen);
}

std::optional<QString> RecordingFolder::choose(const Picker& pick) {
    const auto folder = pick ? pick() : std::nullopt;
    if (!folder || folder->isEmpty()) return std::nullopt;
    storeBookmark(*folder);
    return folder;
}

void RecordingFolder::storeBookmark(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir()) {
        folderLog().error("Could not bookmark the chosen recording folder");
        return;
    }
    UserDefaults::standard().setData(kBookmarkKey, info.absoluteFilePath().toUtf8());
}

void RecordingFolder::endAccess(const std::optional<QString>&) {}

}  // namespace quellor
