#include "setups/MixSessionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "base/AtomicFile.h"

namespace quellor {

namespace {

// QJsonObject keeps its members sorted by name, so the indented text is sorted at every level.
std::optional<QByteArray> indentedDocument(const QJsonValue& value) {
    if (!value.isObject() || !json::isEncodable(value)) return std::nullopt;
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
}

// The setups file compactly, one setup a line: {"currentID":...,"sessions":[\n{...},\n{...}\n]}.
// Its members stay sorted by name ("sessions" is the last of them).
std::optional<QByteArray> setupsDocument(const QJsonValue& value) {
    if (!value.isObject() || !json::isEncodable(value)) return std::nullopt;
    QJsonObject root = value.toObject();
    const QJsonArray sessions = root.take(QStringLiteral("sessions")).toArray();
    QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Compact);
    text.chop(1);  // the closing brace
    if (!root.isEmpty()) text += ',';
    text += "\"sessions\":[";
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        text += i ? ",\n" : "\n";
        text += QJsonDocument(sessions[i].toObject()).toJson(QJsonDocument::Compact);
    }
    text += "\n]}\n";
    return text;
}

}  // namespace

QString MixSessionStore::defaultPath() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules ignore a relative path here.
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Quellor/sessions.json");
}

std::optional<QByteArray> MixSessionStore::encode(const MixSessionFile& file) {
    return setupsDocument(json::toJson(file));
}

std::optional<QByteArray> MixSessionStore::encode(const MixSession& session) {
    return indentedDocument(json::toJson(session));
}

bool MixSessionStore::writeAtomically(const QString& path, const QByteArray& data, QString* error) {
    return writeFileAtomically(path, data, error);
}

std::optional<QByteArray> MixSessionStore::readAll(const QString& path) {
    QByteArray data;
    if (!readWholeFile(path, data)) return std::nullopt;
    return data;
}

bool MixSessionStore::save(const MixSessionFile& file, QString* error, std::pair<QString, QString>* damaged,
                           bool* emptied, bool mayReplaceNoSetups) const {
    const BackedUpSave saved = saveWithOutcome(file, mayReplaceNoSetups);
    if (error) *error = saved.error;
    if (damaged && !saved.damaged.isEmpty()) *damaged = {saved.damaged, saved.keptAside};
    if (emptied) *emptied = saved.emptied;
    return saved.ok;
}

BackedUpSave MixSessionStore::saveWithOutcome(const MixSessionFile& file, bool mayReplaceNoSetups) const {
    makePrivateFolder(QFileInfo(path_).absolutePath());
    auto data = encode(file);
    if (!data) {
        BackedUpSave failed;
        failed.error = path_ + QStringLiteral(": the setups cannot be encoded");
        return failed;
    }
    // A file damaged while the program ran is kept aside rather than made the backup, so that the
    // backup stays the last version that reads.
    // A file with no setups is none the program wrote (it always keeps one): emptied by something
    // else, it is kept aside like a damaged one.
    return saveWithBackup(path_, backupPath(), *data, [mayReplaceNoSetups](const QByteArray& bytes) {
        const auto previous = json::decode<MixSessionFile>(bytes);
        if (!previous) return PreviousFile::Unreadable;
        return previous->sessions.empty() && !mayReplaceNoSetups ? PreviousFile::Emptied : PreviousFile::Valid;
    }, FileAccess::Private);
}

MixSessionStore::Loaded MixSessionStore::load() const {
    Loaded loaded;
    // A folder an earlier version left open (made under a umask of 000) is the user's alone again
    // before anything in it is read.
    const Logger log(QStringLiteral("SessionManager"));
    loaded.openToOthers = closeOpenPermissions(path_, log);
    removeStaleTemporaries(path_);
    removeStaleTemporaries(backupPath(), LinkAtPath::Replace);
    // A folder of either name is found whether or not the backup is read: nothing can be saved in
    // its place.
    for (const QString& candidate : {path_, backupPath()})
        if (isFolderAt(candidate)) loaded.folders.append(candidate);
    for (const QString& candidate : {path_, backupPath()}) {
        if (!QFileInfo::exists(candidate) || loaded.folders.contains(candidate)) continue;
        // A file another user put in the folder while it was open is none of the user's setups.
        const bool foreign = ownedByAnotherUser(candidate);
        if (foreign) log.error("Setups file %s belongs to another user; it is not read", qPrintable(candidate));
        auto data = foreign ? std::nullopt : readAll(candidate);
        auto file = data ? json::decode<MixSessionFile>(*data) : std::nullopt;
        if (!file) {
            loaded.unreadable.append(candidate);
            continue;
        }
        if (!loaded.file) {
            loaded.file = std::move(file);
            loaded.path = candidate;
            if (!loaded.file->sessions.empty()) return loaded;
            continue;  // read on: a backup with setups shows the file was emptied
        }
        if (!file->sessions.empty()) {
            // The file read but lost every setup its backup holds.
            loaded.emptied.append(loaded.path);
            loaded.file = std::move(file);
            loaded.path = candidate;
        }
    }
    return loaded;
}

std::vector<std::pair<QString, QString>> MixSessionStore::keepAside(const QStringList& paths) {
    std::vector<std::pair<QString, QString>> moved;
    for (const QString& path : paths) moved.emplace_back(path, keepFileAside(path, FileAccess::Private).value_or(QString()));
    return moved;
}

}  // namespace quellor
