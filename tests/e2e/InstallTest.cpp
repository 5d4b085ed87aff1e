// `cmake --install` of this build into fresh prefixes, as a user installs it: each installation's
// menu entry starts its own program, and nothing is written into the build tree.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/LaunchAtLogin.h"

namespace quellor::test {
namespace {

const QString kBuildDir = QStringLiteral(QUELLOR_BUILD_DIR);

// Runs `cmake --install` of this build into `prefix`; its output when it fails.
std::optional<QString> install(const QString& prefix) {
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(QUELLOR_CMAKE), {"--install", kBuildDir, "--prefix", prefix});
    if (!cmake.waitForFinished(300000) || cmake.exitStatus() != QProcess::NormalExit || cmake.exitCode() != 0)
        return QString::fromLocal8Bit(cmake.readAll()) + cmake.errorString();
    return std::nullopt;
}

QString execLine(const QByteArray& entry) {
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("Exec=")) return QString::fromUtf8(line);
    return {};
}

TEST(Install, EachPrefixGetsAnEntryForItsOwnProgramAndTheBuildTreeStaysAsItWas) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The second prefix holds what the entry's Exec key has to quote and escape.
    const QStringList prefixes = {root.path() + "/plain", root.path() + "/with space $HOME \"q\" 100%"};
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    for (const QString& prefix : prefixes) {
        SCOPED_TRACE(prefix.toStdString());
        const auto failure = install(prefix);
        ASSERT_FALSE(failure) << failure->toStdString();
        QFile entry(prefix + "/share/applications/quellor.desktop");
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // Quoted and escaped as the autostart entry that launch at login writes for the same program.
        EXPECT_EQ(execLine(text), execLine(LaunchAtLogin::entryText(prefix + "/bin/quellor")));
        EXPECT_TRUE(text.contains("\nIcon=quellor\n"));
        EXPECT_TRUE(QFile::exists(prefix + "/bin/quellor"));
        EXPECT_TRUE(QFile::exists(prefix + "/share/icons/hicolor/scalable/apps/quellor.svg"));
    }
    // No entry is left in the build tree, where one install would write over another's.
    QStringList written;
    for (QDirIterator it(kBuildDir, {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo file(it.next());
        if (file.lastModified() >= before) written << file.filePath();
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(", ").toStdString();
}

}  // namespace
}  // namespace quellor::test
