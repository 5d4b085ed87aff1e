// The setup file panels open where setups are kept and show every column of their list whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <sys/fsuid.h>
#include <sys/stat.h>

#include "TestEnvironment.h"
#include "app/SetupFilePanels.h"

namespace quellor::test {
namespace {

class SetupFilePanelsTest : public QuellorTest {
protected:
    // A home of the test's own whose desktop names "Papers" its documents folder.
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        QDir().mkpath(home.filePath("config"));
        QFile dirs(home.filePath("config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
        dirs.close();
        ASSERT_TRUE(QDir().mkpath(documents()));
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value.isNull()) qunsetenv(name);
            else qputenv(name, value);
        }
    }
    QString documents() const { return home.filePath("Papers"); }
    static QString folderOf(const QFileDialog& panel) { return QDir(panel.directory()).canonicalPath(); }
    static QString canonical(const QString& path) { return QDir(path).canonicalPath(); }

    QTemporaryDir home;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(SetupFilePanelsTest, BothPanelsOpenInTheDocumentsFolderThenWhereTheLastSetupWas) {
    EXPECT_EQ(folderOf(*makeSetupFilePanel(nullptr, defaults())), canonical(documents())) << "not the working folder";
    EXPECT_EQ(folderOf(*makeSetupFilePanel(nullptr, defaults(), QString("Gig"))), canonical(documents()));

    // A setup opened from a folder: the next panels of either kind open there.
    const QString gigs = home.filePath("Gigs");
    ASSERT_TRUE(QDir().mkpath(gigs));
    QFile setup(gigs + "/Friday.quellorsetup");
    ASSERT_TRUE(setup.open(QIODevice::WriteOnly));
    setup.write("{}");
    setup.close();
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(panel);
        panel->selectFile(setup.fileName());
        QMetaObject::invokeMethod(panel, "accept");
    });
    EXPECT_EQ(openSetupFilePanel(nullptr, defaults()), setup.fileName());
    EXPECT_EQ(folderOf(*makeSetupFilePanel(nullptr, defaults())), canonical(gigs));
    EXPECT_EQ(folderOf(*makeSetupFilePanel(nullptr, defaults(), QString("Gig"))), canonical(gigs));

    // A cancelled panel leaves the folder; a folder that has gone gives way to the documents folder,
    // and without one to the home folder.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(exportSetupFilePanel(nullptr, defaults(), "Gig"), std::nullopt);
    EXPECT_EQ(setupPanelFolder(defaults()), gigs);
    ASSERT_TRUE(QDir(gigs).removeRecursively());
    EXPECT_EQ(setupPanelFolder(defaults()), documents());
    ASSERT_TRUE(QDir(documents()).removeRecursively());
    EXPECT_EQ(setupPanelFolder(defaults()), QDir::homePath());
}

// A remembered folder the user may not read (made 0000, or another user's) would open as an empty
// list: the documents folder is offered instead. The check runs with the file-system identity of an
// ordinary user (this thread's alone), since root reads every folder.
TEST_F(SetupFilePanelsTest, AFolderTheUserCannotReadGivesWayToTheDocumentsFolder) {
    const QString closed = home.filePath("Closed");
    ASSERT_TRUE(QDir().mkpath(closed));
    for (const auto& [folder, mode] : {std::pair{home.path(), 0755}, {documents(), 0755}, {closed, 0}})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0) << folder.toStdString();
    defaults().setString(kSetupFolderKey, closed);
    const uid_t previous = ::setfsuid(65534);  // "nobody", where the tests run as root
    const QString folder = setupPanelFolder(defaults());
    ::setfsuid(previous);
    ::chmod(QFile::encodeName(closed).constData(), 0700);
    EXPECT_EQ(folder, documents());
}

TEST_F(SetupFilePanelsTest, EveryColumnOfTheListShowsWhole) {
    for (const std::optional<QString>& exportName : {std::optional<QString>(), std::optional<QString>("Gig")}) {
        auto panel = makeSetupFilePanel(nullptr, defaults(), exportName);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        auto* list = panel->findChild<QTreeView*>("treeView");
        ASSERT_TRUE(list) << "Qt's own panel, offscreen";
        QHeaderView* header = list->header();
        ASSERT_GE(header->count(), 4);
        for (int column = 0; column < header->count(); ++column)
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
                << list->model()->headerData(column, Qt::Horizontal).toString().toStdString();
        EXPECT_LE(header->length(), list->viewport()->width()) << "the last column is not cut at the edge";
    }
}

}  // namespace
}  // namespace quellor::test
