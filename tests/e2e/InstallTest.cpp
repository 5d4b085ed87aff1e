// `cmake --install` of this build into fresh prefixes, as a user installs it: each installation's
// menu entry starts its own program, nothing is written into the build tree, and the icon is there
// at every bitmap size a desktop draws, legible at each.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "BuildPaths.h"
#include "platform/LaunchAtLogin.h"
#include "ui/style/AppIcon.h"
#include "ui/style/ThemeMode.h"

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

// The pixels of `image` within 12 per channel of `colour`, fully opaque.
int pixelsNear(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.alpha() == 255 && std::abs(c.red() - colour.red()) <= 12 && std::abs(c.green() - colour.green()) <= 12 &&
                     std::abs(c.blue() - colour.blue()) <= 12;
        }
    }
    return count;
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

TEST(Install, TheIconIsInstalledAtEveryBitmapSizeAndReadsAtEach) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const auto failure = install(prefix.path());
    ASSERT_FALSE(failure) << failure->toStdString();
    for (int size : kAppIconSizes) {
        SCOPED_TRACE(size);
        const QImage icon(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/quellor.png").arg(prefix.path()).arg(size));
        ASSERT_EQ(icon.size(), QSize(size, size));
        // A rounded square: the corners clear, the middle opaque.
        EXPECT_LT(icon.pixelColor(0, 0).alpha(), 64);
        EXPECT_EQ(icon.pixelColor(size / 2, size / 2).alpha(), 255);
        // The caps are solid blocks of their colours, not specks blurred into the body: at least a
        // 3 x 2 block of whole pixels for the brand cap and twice that for the two light ones, more
        // as the icon grows.
        EXPECT_GE(pixelsNear(icon, brandOnDark()), std::max(6, size * size / 160));
        EXPECT_GE(pixelsNear(icon, QColor(0xE8, 0xE8, 0xEA)), std::max(12, size * size / 80));
    }
}

}  // namespace
}  // namespace quellor::test
