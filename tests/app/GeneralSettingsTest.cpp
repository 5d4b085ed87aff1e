// The General page of the settings: launch at login shows the state read back after each toggle,
// the strip control writes only 8 or 16, and the buttons reach the application's actions.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "FakeUpdateBackend.h"
#include "TestEnvironment.h"
#include "app/AppActions.h"
#include "app/GeneralSettingsWiring.h"
#include "app/UpdateController.h"
#include "platform/LaunchAtLogin.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/style/ThemeController.h"

namespace quellor::test {
namespace {

class GeneralSettingsTest : public QuellorTest {
protected:
    // Builds the actions over the given launch-at-login, with an empty mapping hook, and shows the
    // General page over them so clicks reach its widgets; the hooks count opened pages, copied
    // text, abouts and quits.
    std::unique_ptr<GeneralSettingsView> page(LaunchAtLogin& login) {
        actions = std::make_unique<AppActions>(
            updater, nullptr,
            AppActions::Platform{login, {},
                                 [this](const QUrl& url, std::function<void(bool)> done) {
                                     opened << url;
                                     done(true);
                                 },
                                 [this](const QString& text) { copied << text; }, [this] { ++abouts; },
                                 [this] { ++quits; }, [] { return SystemFacts{"0.1", "7", "Linux", "PC"}; }});
        std::unique_ptr<GeneralSettingsView> p(makeGeneralSettingsSection(*actions, defaults(), themes));
        p->show();
        return p;
    }
    template <typename T>
    T* child(QWidget& w, const char* name) {
        // Widgets are found by object name; a missing one fails the check, but null is still
        // returned.
        T* c = w.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(c) << name;
        return c;
    }

    QTemporaryDir dir;
    FakeUpdateBackend backend;
    FakeUpdateHost host;
    AppNotifier notifier;
    UpdateController updater{backend, host, notifier, defaults()};
    ThemeController themes{defaults()};
    std::unique_ptr<AppActions> actions;
    QList<QUrl> opened;
    QStringList copied;
    int abouts = 0;
    int quits = 0;
};

TEST_F(GeneralSettingsTest, LaunchAtLoginShowsTheStateReadBackAfterEachToggle) {
    // An entry that can be written, and one under a plain file, which the system refuses.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        QString entry;
        bool shownAfterSwitchingOn;
    };
    for (const Case& c : {Case{dir.filePath("autostart/quellor.desktop"), true},
                          Case{dir.filePath("blocker/autostart/quellor.desktop"), false}}) {
        LaunchAtLogin login(c.entry, "/usr/bin/quellor");
        auto p = page(login);
        auto* toggle = child<QCheckBox>(*p, "settings-launch-at-login");
        EXPECT_FALSE(toggle->isChecked());
        // The box shows what LaunchAtLogin reads back after the toggle, not the click itself, so
        // on the blocked path it stays unchecked.
        toggle->click();
        EXPECT_EQ(toggle->isChecked(), c.shownAfterSwitchingOn) << c.entry.toStdString();
        EXPECT_EQ(login.isEnabled(), c.shownAfterSwitchingOn);
    }
}

TEST_F(GeneralSettingsTest, TheStripControlWritesOnlyEightOrSixteenAndFollowsTheSetting) {
    LaunchAtLogin login(dir.filePath("autostart/quellor.desktop"), "/usr/bin/quellor");
    defaults().setInteger("consoleStrips", 12);  // counts as 8
    auto p = page(login);
    auto* eight = child<QPushButton>(*p, "settings-strips-8");
    auto* sixteen = child<QPushButton>(*p, "settings-strips-16");
    EXPECT_TRUE(eight->isChecked());
    EXPECT_EQ(defaults().integerValue("consoleStrips"), 12);  // showing rewrites nothing
    // A click writes exactly 16 or 8, replacing the stored 12.
    QTest::mouseClick(sixteen, Qt::LeftButton);
    EXPECT_EQ(defaults().integerValue("consoleStrips"), 16);
    QTest::mouseClick(eight, Qt::LeftButton);
    EXPECT_EQ(defaults().integerValue("consoleStrips"), 8);
    defaults().setInteger("consoleStrips", 16);  // the top bar's card
    // The page follows the setting when it is changed elsewhere.
    EXPECT_TRUE(sixteen->isChecked());
}

TEST_F(GeneralSettingsTest, ButtonsReachTheActions) {
    LaunchAtLogin login(dir.filePath("autostart/quellor.desktop"), "/usr/bin/quellor");
    auto p = page(login);
    EXPECT_EQ(child<QPushButton>(*p, "settings-update")->text(), "Check for Updates…");
    auto* automatic = child<QCheckBox>(*p, "settings-update-automatically");
    EXPECT_TRUE(automatic->isChecked());  // the controller's first-run default
    automatic->click();
    // Unchecking the box reaches the backend's automatic downloads.
    EXPECT_FALSE(backend.automaticDownloads);
    QTest::mouseClick(child<QPushButton>(*p, "settings-update"), Qt::LeftButton);
    // The update button starts exactly one interactive check on the backend.
    EXPECT_EQ(backend.calls, QStringList{"interactive check"});
    // Clicks each remaining button once: two pages opened, one copy, one about and one quit.
    for (const char* name : {"settings-support", "settings-terms", "settings-copy-diagnostics", "settings-about",
                             "settings-quit"})
        QTest::mouseClick(child<QPushButton>(*p, name), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>({QUrl(AppActions::kSupportPageAddress), QUrl(AppActions::kTermsPageAddress)}));
    EXPECT_EQ(copied.size(), 1);
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace quellor::test
