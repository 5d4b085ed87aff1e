#include "base/UserDefaults.h"

#include "base/AtomicFile.h"
#include "base/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace quellor {
namespace {

UserDefaults* g_standard = nullptr;
const Logger& log() {
    static Logger l("UserDefaults");
    return l;
}

// Normalises a value to the store's types: bool, qint64, double, QString, QByteArray,
// QVariantList, QVariantMap. Anything else becomes invalid.
QVariant normalise(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool: return QVariant(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return QVariant(qint64(v.toLongLong()));
    case QMetaType::ULongLong: return QVariant(qint64(v.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double: return QVariant(v.toDouble());
    case QMetaType::QString: return QVariant(v.toString());
    case QMetaType::QByteArray: return QVariant(v.toByteArray());
    case QMetaType::QStringList: {
        QVariantList out;
        for (auto& s : v.toStringList()) out.push_back(s);
        return QVariant(out);
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (auto& e : v.toList()) out.push_back(normalise(e));
        return QVariant(out);
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        auto m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) out.insert(it.key(), normalise(it.value()));
        return QVariant(out);
    }
    default: return QVariant();
    }
}

QJsonValue toJson(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool: return QJsonValue(v.toBool());
    case QMetaType::LongLong: return QJsonValue(v.toLongLong());
    case QMetaType::Double: {
        double d = v.toDouble();
        if (!std::isfinite(d)) return QJsonValue(QJsonValue::Null);
        return QJsonValue(d);
    }
    case QMetaType::QString: return QJsonValue(v.toString());
    case QMetaType::QByteArray: {
        QJsonObject o;
        o.insert("$data", QString::fromLatin1(v.toByteArray().toBase64()));
        return o;
    }
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (auto& e : v.toList()) a.append(toJson(e));
        return a;
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        auto m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), toJson(it.value()));
        return o;
    }
    default: return QJsonValue(QJsonValue::Null);
    }
}

QVariant fromJson(const QJsonValue& j) {
    switch (j.type()) {
    case QJsonValue::Bool: return QVariant(j.toBool());
    case QJsonValue::Double: {
        double d = j.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 9.007199254740992e15) return QVariant(qint64(d));
        return QVariant(d);
    }
    case QJsonValue::String: return QVariant(j.toString());
    case QJsonValue::Array: {
        QVariantList out;
        for (auto e : j.toArray()) out.push_back(fromJson(e));
        return QVariant(out);
    }
    case QJsonValue::Object: {
        auto o = j.toObject();
        if (o.size() == 1 && o.contains("$data") && o.value("$data").isString())
            return QVariant(QByteArray::fromBase64(o.value("$data").toString().toLatin1()));
        QVariantMap out;
        for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), fromJson(it.value()));
        return QVariant(out);
    }
    default: return QVariant();
    }
}

}  // namespace

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(QString filePath, Safeguards safeguards)
    : filePath_(std::move(filePath)), safeguards_(std::move(safeguards)) {
    load();
}

UserDefaults::~UserDefaults() { flush(); }

UserDefaults& UserDefaults::standard() {
    if (!g_standard) {
        // Nothing installed (a test that did not care): an in-memory store that lives for the process.
        static UserDefaults fallback;
        g_standard = &fallback;
    }
    return *g_standard;
}

void UserDefaults::installStandard(UserDefaults* defaults) { g_standard = defaults; }

QString UserDefaults::standardFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + "/.config";
    return base + "/Quellor/defaults.json";
}

std::optional<QJsonObject> UserDefaults::readObject(const QString& path, QString& error) const {
    // The file holds the companion's codes: one that another user put in the program's folder
    // (while it was open to others) is not the user's, whatever it says.
    if (ownedByAnotherUser(path)) {
        error = path + QStringLiteral(": it belongs to another user");
        return std::nullopt;
    }
    QByteArray bytes;
    if (!readWholeFile(path, bytes, &error)) return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) error = path + QStringLiteral(": ") + err.errorString();
    else if (!doc.isObject()) error = path + QStringLiteral(": not a JSON object");
    else return doc.object();
    return std::nullopt;
}

QStringList UserDefaults::vitalKeysIn(const QJsonObject& object) const {
    QStringList held;
    for (const QString& key : safeguards_.vitalKeys + safeguards_.keptKeys)
        if (object.contains(key)) held << key;
    return held;
}

QString UserDefaults::earlierRunFile() const {
    for (const QString& file : safeguards_.earlierRunFiles)
        if (QFileInfo::exists(file)) return file;
    return {};
}

QStringList UserDefaults::vitalKeysLost(const QJsonObject& object, const QStringList& held) {
    QStringList lost;
    for (const QString& key : held)
        if (!object.contains(key)) lost << key;
    return lost;
}

PreviousFile UserDefaults::checkPrevious(const QByteArray& bytes) const {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject()) return PreviousFile::Unreadable;
    return vitalKeysLost(doc.object(), vitalOnDisk_).isEmpty() ? PreviousFile::Valid : PreviousFile::Emptied;
}

void UserDefaults::load() {
    // A folder an earlier version left open (made under a umask of 000) is the user's alone again
    // before anything in it is read.
    openToOthers_ = closeOpenPermissions(filePath_, log());
    removeStaleTemporaries(filePath_);
    removeStaleTemporaries(backupFilePath(), LinkAtPath::Replace);
    // Both copies are read first: whether the file lost what every saved file holds shows only
    // against its backup.
    struct Candidate {
        QString path;
        std::optional<QJsonObject> object;
    };
    std::vector<Candidate> readable;
    bool anyExisted = false;
    for (const QString& candidate : {filePath_, backupFilePath()}) {
        if (!QFileInfo::exists(candidate)) continue;
        anyExisted = true;
        if (isFolderAt(candidate)) {
            // A folder of that name is the user's, not a file the program wrote: it is not read and
            // never moved. The file itself cannot be saved in its place (whyCannotSave below says
            // so); its backup cannot be written, which is told from now as a failing backup is.
            foldersAtStart_ << candidate;
            if (candidate == filePath_) {
                log().error("The defaults file %s is a folder; it is left as it is", qPrintable(candidate));
            } else {
                log().error("The backup of the defaults file, %s, is a folder; it is left as it is, and no backup "
                            "copy is kept while it is there",
                            qPrintable(candidate));
                backupError_ = candidate + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EISDIR));
                backupFailures_.failed(backupError_);
            }
            continue;
        }
        QString error;
        if (auto object = readObject(candidate, error)) {
            readable.push_back({candidate, std::move(object)});
            continue;
        }
        // A file that cannot be used would be replaced by a later save: keep it for the user.
        const auto kept = keepFileAside(candidate, FileAccess::Private);
        setAside_.emplace_back(candidate, kept.value_or(QString()));
        log().error("Ignoring unreadable defaults file %s; %s", qPrintable(error),
                    kept ? qPrintable(QStringLiteral("kept as ") + *kept) : "it could not be kept aside");
    }
    if (readable.size() == 2 && readable[0].path == filePath_) {
        const QStringList lost = vitalKeysLost(*readable[0].object, vitalKeysIn(*readable[1].object));
        if (!lost.isEmpty()) {
            // Emptied (a sync tool, a hand edit): its backup holds what it lost, and the next save
            // would make the emptied file the backup. Both stay for the user; the backup is read.
            const auto kept = keepFileAside(filePath_, FileAccess::Private);
            setAside_.emplace_back(filePath_, kept.value_or(QString()));
            emptied_ << filePath_;
            log().error("Ignoring emptied defaults file %s: it lacks \"%s\", which its backup holds; %s",
                        qPrintable(filePath_), qPrintable(lost.join(QStringLiteral("\", \""))),
                        kept ? qPrintable(QStringLiteral("kept as ") + *kept) : "it could not be kept aside");
            readable.erase(readable.begin());
        }
    }
    if (const auto target = danglingLinkTarget(filePath_)) {
        danglingLink_ = target;
        linkLoop_ = linkLoops(filePath_);
        if (linkLoop_)
            log().error("The defaults file %s is a link to %s, which links round in a loop and leads to no file",
                        qPrintable(filePath_), qPrintable(*target));
        else
            log().error("The defaults file %s is a link to %s, which does not exist", qPrintable(filePath_),
                        qPrintable(*target));
    }
    // Told now rather than at the first save, which would fail and lose the session's settings.
    if (const auto why = whyCannotSave(filePath_)) saveFailed(*why);
    ranBefore_ = !earlierRunFile().isEmpty();
    if (readable.empty()) {
        // A link to a file that is gone stands for a settings file as much as the file did.
        anyExisted = anyExisted || danglingLink_.has_value();
        const QString earlierRun = earlierRunFile();
        if (!anyExisted && !earlierRun.isEmpty())
            log().error("No defaults file at %s although %s exists: the settings were lost", qPrintable(filePath_),
                        qPrintable(earlierRun));
        storedValuesLost_ = anyExisted || !earlierRun.isEmpty();
        return;
    }
    const Candidate& chosen = readable.front();
    readFromBackup_ = chosen.path != filePath_;
    if (readFromBackup_) log().notice("Read the defaults from the backup %s", qPrintable(chosen.path));
    else vitalOnDisk_ = vitalKeysIn(*chosen.object);
    // Every file the program saved holds the codes: one without them, after an earlier run, was
    // emptied or made by hand. What it holds is read, but it is not what the program left: whatever
    // it lacks (the mix, the recording cap) is not taken for the user's choice.
    QStringList vitalMissing;
    for (const QString& key : safeguards_.vitalKeys)
        if (!chosen.object->contains(key)) vitalMissing << key;
    if (!vitalMissing.isEmpty()) {
        if (const QString earlierRun = earlierRunFile(); !earlierRun.isEmpty()) {
            incomplete_ = true;
            log().error("The defaults file %s lacks \"%s\" although %s exists: values the program saved were lost",
                        qPrintable(chosen.path), qPrintable(vitalMissing.join(QStringLiteral("\", \""))),
                        qPrintable(earlierRun));
        }
    }
    // A null is kept as what it is: a value of no type, which every typed reader finds of another
    // type and logs, rather than an absent key that would silently take the default.
    auto valuesOf = [](const QJsonObject& object) {
        QVariantMap values;
        for (auto it = object.begin(); it != object.end(); ++it) {
            QVariant v = it.value().isNull() ? QVariant::fromValue(nullptr) : fromJson(it.value());
            if (v.isValid()) values.insert(it.key(), v);
        }
        return values;
    };
    values_ = valuesOf(*chosen.object);
    if (!readFromBackup_ && readable.size() == 2) backupValues_ = valuesOf(*readable[1].object);
}

bool UserDefaults::contains(const QString& key) const { return values_.contains(key); }

QVariant UserDefaults::value(const QString& key) const { return values_.value(key); }

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    auto v = values_.value(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    return std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const {
    auto v = values_.value(key);
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    return std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const {
    auto v = values_.value(key);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return v.toDouble();
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    auto v = values_.value(key);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return std::nullopt;
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const {
    auto v = values_.value(key);
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return std::nullopt;
}

std::optional<QVariantList> UserDefaults::arrayValue(const QString& key) const {
    auto v = values_.value(key);
    if (v.typeId() == QMetaType::QVariantList) return v.toList();
    return std::nullopt;
}

std::optional<QVariantMap> UserDefaults::dictionaryValue(const QString& key) const {
    auto v = values_.value(key);
    if (v.typeId() == QMetaType::QVariantMap) return v.toMap();
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArrayValue(const QString& key) const {
    auto a = arrayValue(key);
    if (!a) return std::nullopt;
    QStringList out;
    for (auto& e : *a) {
        if (e.typeId() != QMetaType::QString) return std::nullopt;
        out.push_back(e.toString());
    }
    return out;
}

bool UserDefaults::boolOr(const QString& key, bool fallback) const {
    if (auto v = boolValue(key)) return *v;
    noteValueOfAnotherType(key, "a Boolean");
    return fallback;
}

qint64 UserDefaults::integerOr(const QString& key, qint64 fallback) const {
    if (auto v = integerValue(key)) return *v;
    noteValueOfAnotherType(key, "a whole number");
    return fallback;
}

double UserDefaults::doubleOr(const QString& key, double fallback) const {
    if (auto v = doubleValue(key)) return *v;
    noteValueOfAnotherType(key, "a number");
    return fallback;
}

QString UserDefaults::stringOr(const QString& key, const QString& fallback) const {
    if (auto v = stringValue(key)) return *v;
    noteValueOfAnotherType(key, "text");
    return fallback;
}

void UserDefaults::noteValueOfAnotherType(const QString& key, const char* expected) const {
    if (!values_.contains(key) || reportedOfAnotherType_.contains(key)) return;
    reportedOfAnotherType_.insert(key);
    log().error("Ignoring \"%s\": it holds %s where %s belongs", qPrintable(key), qPrintable(kindOf(key)), expected);
}

QString UserDefaults::kindOf(const QString& key) const {
    switch (values_.value(key).typeId()) {
    case QMetaType::Bool: return QStringLiteral("a Boolean");
    case QMetaType::LongLong:
    case QMetaType::Double: return QStringLiteral("a number");
    case QMetaType::QString: return QStringLiteral("text");
    case QMetaType::QByteArray: return QStringLiteral("data");
    case QMetaType::QVariantList: return QStringLiteral("a list");
    case QMetaType::QVariantMap: return QStringLiteral("a dictionary");
    case QMetaType::Nullptr: return QStringLiteral("null");
    default: return QStringLiteral("nothing");
    }
}

QString UserDefaults::shownValue(const QString& key, qsizetype longest) const {
    if (!values_.contains(key)) return {};
    // A value alone is no JSON document: it is written as the one element of a list.
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{toJson(values_.value(key))}).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    return text.size() > longest ? text.left(longest - 3) + QStringLiteral("...") : text;
}

void UserDefaults::setStringArray(const QString& key, const QStringList& v) {
    QVariantList l;
    for (auto& s : v) l.push_back(s);
    setValue(key, QVariant(l));
}

void UserDefaults::setValue(const QString& key, const QVariant& v) {
    QVariant n = normalise(v);
    if (!n.isValid()) {
        remove(key);
        return;
    }
    values_.insert(key, n);
    reportedOfAnotherType_.remove(key);
    changedSinceLoad_.insert(key);
    scheduleWrite();
    emit changed(key);
}

void UserDefaults::remove(const QString& key) {
    bool had = values_.remove(key) > 0;
    reportedOfAnotherType_.remove(key);
    changedSinceLoad_.insert(key);
    if (had) scheduleWrite();
    emit changed(key);
}

void UserDefaults::saveFailed(const QString& error) {
    const bool wasFailing = saveFailures_.failing();
    if (!wasFailing) saveError_ = error;
    saveFailures_.failed(error);
    if (!wasFailing) emit saveFailingChanged();
}

void UserDefaults::noteBackup(const BackedUpSave& saved) {
    const bool wasFailing = backupFailures_.failing();
    if (!saved.backupError.isEmpty()) {
        if (!wasFailing) backupError_ = saved.backupError;
        backupFailures_.failed(saved.backupError);
    } else if (saved.backedUp) {
        backupFailures_.succeeded();
    }
    if (backupFailures_.failing() != wasFailing) emit backupFailingChanged();
}

void UserDefaults::noteDamagedWhileRunning(const BackedUpSave& saved) {
    log().error(saved.emptied ? "Ignoring emptied defaults file %s; %s" : "Ignoring unreadable defaults file %s; %s",
                qPrintable(saved.damaged),
                saved.keptAside.isEmpty() ? "it could not be kept aside"
                                          : qPrintable(QStringLiteral("kept as ") + saved.keptAside));
    emit fileSetAside({saved.damaged, saved.keptAside}, saved.ok, saved.emptied);
}

void UserDefaults::scheduleWrite() {
    dirty_ = true;
    if (filePath_.isEmpty() || writeTask_.pending()) return;
    writeTask_.set(Scheduler::current().post(alive_.guard([this] {
        writeTask_.clear();
        flush();
    })));
}

bool UserDefaults::flush() {
    if (!dirty_ || filePath_.isEmpty()) return true;
    makePrivateFolder(QFileInfo(filePath_).absolutePath());
    QJsonObject o;
    for (auto it = values_.begin(); it != values_.end(); ++it) o.insert(it.key(), toJson(it.value()));
    const BackedUpSave saved =
        saveWithBackup(filePath_, backupFilePath(), QJsonDocument(o).toJson(QJsonDocument::Indented),
                       [this](const QByteArray& bytes) { return checkPrevious(bytes); }, FileAccess::Private);
    if (!saved.damaged.isEmpty()) noteDamagedWhileRunning(saved);
    if (!saved.ok) {
        // The values stay in memory and dirty: a retry, the next change or the flush at quit writes them.
        saveFailed(saved.error);
        retryTask_.set(Scheduler::current().after(saveFailures_.retryDelay(), alive_.guard([this] {
            retryTask_.clear();
            flush();
        })));
        return false;
    }
    retryTask_.cancel();
    noteBackup(saved);
    vitalOnDisk_ = vitalKeysIn(o);
    const bool wasFailing = saveFailures_.failing();
    saveFailures_.succeeded();
    if (wasFailing) emit saveFailingChanged();
    dirty_ = false;
    return true;
}

}  // namespace quellor
