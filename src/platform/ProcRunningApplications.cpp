/*
 * Reads process facts from a /proc-style tree under root_ and turns them into RunningApplication
 * records. read() gathers one process's command and parent from stat, its executable from the exe
 * link, and its desktop-launch variables from environ. application() builds the record from that:
 * the activation policy, the bundle identifier taken from the desktop file's name or else the
 * executable's, and the name taken from the desktop entry or else the command.
 * runningApplications() does this for each numeric directory, and responsibleProcess() walks
 * parents through read().
 */
#include "platform/ProcRunningApplications.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace quellor {
namespace {

// Deep enough for any real process tree; a corrupted tree (a cycle) cannot keep us walking.
constexpr int kMaxParentDepth = 64;

// At most 256 KiB. Read in small steps: a /proc file states no size, and a buffer of the whole cap
// for every file read would cost more than the reading (the lookups run as a new stream appears).
QByteArray readSmallFile(const QString& path) {
    // The final step is clipped to kCap - data.size(), so a 300 KiB file yields exactly its first
    // 256 KiB. A file that cannot be opened yields an empty array.
    constexpr qint64 kCap = 256 * 1024, kStep = 4096;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
    QByteArray data;
    char chunk[kStep];
    while (data.size() < kCap) {
        const qint64 n = f.read(chunk, std::min(kStep, kCap - data.size()));
        if (n <= 0) break;
        data.append(chunk, n);
    }
    return data;
}

struct DesktopEntry {
    std::optional<QString> name;
    std::optional<QString> icon;
};

// Reads Name (localized where the entry has a translation for the user's language) and Icon from
// the [Desktop Entry] group.
DesktopEntry readDesktopEntry(const QString& path) {
    DesktopEntry entry;
    QString locale = QLocale().name();  // "de_DE"
    // Tried in order: Name[de_DE], then Name[de], then Name. The first one that is present and
    // non-empty wins.
    QStringList nameKeys = {QStringLiteral("Name[%1]").arg(locale),
                            QStringLiteral("Name[%1]").arg(locale.section(QLatin1Char('_'), 0, 0)),
                            QStringLiteral("Name")};
    // emplace keeps the first value of a key, so a later duplicate is ignored. A line with no '='
    // or with '=' first (eq <= 0) is skipped, and so is any line outside [Desktop Entry].
    std::map<QString, QString> values;
    bool inMainGroup = false;
    for (const QByteArray& raw : readSmallFile(path).split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        int eq = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || eq <= 0) continue;
        values.emplace(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    for (const QString& key : nameKeys) {
        auto it = values.find(key);
        if (it != values.end() && !it->second.isEmpty()) {
            entry.name = it->second;
            break;
        }
    }
    if (auto it = values.find(QStringLiteral("Icon")); it != values.end() && !it->second.isEmpty())
        entry.icon = it->second;
    return entry;
}

}  // namespace

ProcRunningApplications::ProcRunningApplications(QString procRoot, std::int32_t ownPid)
    : root_(std::move(procRoot)), ownPid_(ownPid > 0 ? ownPid : static_cast<std::int32_t>(::getpid())) {}

QString ProcRunningApplications::path(std::int32_t pid, const char* leaf) const {
    return root_ + QLatin1Char('/') + QString::number(pid) + QLatin1Char('/') + QLatin1String(leaf);
}

std::optional<ProcRunningApplications::Process> ProcRunningApplications::read(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    // "<pid> (<command>) <state> <ppid> ...": the command may hold spaces and parentheses, so the
    // fields after it are found from the last ')'.
    QByteArray stat = readSmallFile(path(pid, "stat"));
    // A stat that is missing or empty gives -1 here, and the check below turns that into nullopt.
    // After the last ')', field 0 is the state and field 1 is the parent pid.
    int open = stat.indexOf('(');
    int close = stat.lastIndexOf(')');
    if (open < 0 || close < open) return std::nullopt;
    QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2) return std::nullopt;

    Process p;
    p.pid = pid;
    p.parent = fields[1].toInt();
    p.command = QString::fromUtf8(stat.mid(open + 1, close - open - 1));

    // readlink does not NUL-terminate, so only its n bytes are kept. The kernel appends "
    // (deleted)" to a replaced binary, and that suffix is stripped so the path still compares
    // equal to its siblings'.
    QByteArray link(4096, '\0');
    ssize_t n = ::readlink(QFile::encodeName(path(pid, "exe")).constData(), link.data(), link.size());
    if (n > 0) {
        p.executable = QString::fromLocal8Bit(link.left(n));
        p.executable.remove(QLatin1String(" (deleted)"));
    }

    // Entries are NUL-separated. 26 and 30 are the lengths of the two prefixes being matched.
    for (const QByteArray& assignment : readSmallFile(path(pid, "environ")).split('\0')) {
        if (assignment.startsWith("GIO_LAUNCHED_DESKTOP_FILE="))
            p.desktopFile = QFile::decodeName(assignment.mid(26));
        else if (assignment.startsWith("GIO_LAUNCHED_DESKTOP_FILE_PID="))
            p.launchedPid = assignment.mid(30).toInt();
    }
    return p;
}

std::optional<RunningApplication> ProcRunningApplications::application(std::int32_t pid) const {
    auto p = read(pid);
    if (!p) return std::nullopt;
    RunningApplication app;
    app.processIdentifier = pid;
    // With no readable exe link, the process is Prohibited and is named by its stat command.
    if (p->executable.isEmpty()) {
        app.activationPolicy = ActivationPolicy::Prohibited;
        app.localizedName = p->command;
        return app;
    }
    app.activationPolicy = p->launchedByDesktop() ? ActivationPolicy::Regular : ActivationPolicy::Accessory;
    if (!p->desktopFile.isEmpty()) {
        QString id = QFileInfo(p->desktopFile).fileName();
        // For example, "org.example.App.desktop" becomes the identifier "org.example.App"; 8 is
        // the length of ".desktop".
        if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
        app.bundleIdentifier = id;
        if (p->launchedByDesktop()) {
            DesktopEntry entry = readDesktopEntry(p->desktopFile);
            app.localizedName = entry.name;
            app.icon = entry.icon;
        }
    } else {
        app.bundleIdentifier = QFileInfo(p->executable).fileName();
    }
    if (!app.localizedName) app.localizedName = p->command;
    return app;
}

std::vector<RunningApplication> ProcRunningApplications::runningApplications() const {
    std::vector<std::int32_t> pids;
    // Only positive numeric names count. A process that exits before application() reads it is
    // simply left out, and the result is ordered by pid.
    for (const QString& name : QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        int pid = name.toInt(&ok);
        if (ok && pid > 0) pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    std::vector<RunningApplication> apps;
    for (std::int32_t pid : pids)
        if (auto app = application(pid)) apps.push_back(std::move(*app));
    return apps;
}

std::optional<QString> ProcRunningApplications::ownBundleIdentifier() const {
    auto own = application(ownPid_);
    return own ? own->bundleIdentifier : std::nullopt;
}

std::optional<std::int32_t> ProcRunningApplications::responsibleProcess(std::int32_t pid) const {
    auto start = read(pid);
    if (!start) return std::nullopt;
    // The walk returns the first desktop-launched process, starting with pid itself. Otherwise it
    // returns the outermost ancestor reached only through parents with the same executable. It
    // ends at pid 1, at a self-parent, at an unreadable parent or after kMaxParentDepth steps.
    // Example: 300 (/usr/bin/x) has parent 200 (/usr/bin/x), whose parent is 100 (/bin/sh); with
    // none desktop-launched, the result is 200. An empty starting executable returns pid.
    std::int32_t outermostSameExecutable = pid;
    bool sameExecutableChain = !start->executable.isEmpty();
    Process current = *start;
    for (int depth = 0; depth < kMaxParentDepth; ++depth) {
        if (current.launchedByDesktop()) return current.pid;
        if (current.parent <= 1 || current.parent == current.pid) break;
        auto parent = read(current.parent);
        if (!parent) break;
        sameExecutableChain = sameExecutableChain && parent->executable == start->executable;
        if (sameExecutableChain) outermostSameExecutable = parent->pid;
        current = *parent;
    }
    return outermostSameExecutable;
}

}  // namespace quellor
