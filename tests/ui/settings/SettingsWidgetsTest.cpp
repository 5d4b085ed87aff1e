// The settings widgets' wiring: the window's tabs and closing, the port field's Return and focus
// rules, the companion switches and copy buttons, and the buffer picker that stores only a pick.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "EngineFixture.h"
#include "ui/settings/AudioSettingsView.h"
#include "ui/settings/CompanionSettingsView.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/settings/SettingsWindowView.h"
#include "ui/style/WindowPlacement.h"
#include "ui/style/ThemeController.h"

namespace quellor::test {
namespace {

// Finds a named descendant of the given type. A missing one is recorded as a non-fatal failure
// naming it, and nullptr is returned.
template <typename T>
T* child(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
}

class SettingsWidgetsTest : public EngineFixture {
protected:
    // Counts the listener restarts logged in remote.calls. The theme controller reads the
    // fixture's defaults and is passed to every view built in these tests.
    int restarts() const { return int(std::count(remote.calls.begin(), remote.calls.end(), QString("restart"))); }
    ThemeController themes{defaults()};
};

// The window opens at 560 by 640 with tab buttons in kAllSettingsTabs order. A page not yet set
// holds a named placeholder, and each present() after a hide starts on General, whichever tab was
// open before.
TEST_F(SettingsWidgetsTest, TheWindowShowsItsTabsInOrderAndStartsEachPresentationOnGeneral) {
    SettingsWindowView window(themes);
    EXPECT_EQ(window.size(), QSize(560, 640));
    QStringList labels;
    for (SettingsTab tab : kAllSettingsTabs) labels << window.tabButton(tab)->text();
    EXPECT_EQ(labels, QStringList({"General", "Devices", "Audio", "iOS"}));

    auto* audio = new QLabel("latency");
    window.setPage(SettingsTab::Audio, audio);
    EXPECT_EQ(window.page(SettingsTab::Audio), audio);
    EXPECT_EQ(window.page(SettingsTab::Devices)->objectName(), "settings-placeholder-devices");
    window.present();
    QTest::mouseClick(window.tabButton(SettingsTab::Audio), Qt::LeftButton);
    EXPECT_EQ(window.currentTab(), SettingsTab::Audio);
    EXPECT_TRUE(audio->isVisible());

    // The devices page arrives later and replaces the placeholder.
    auto* devices = new QLabel("devices");
    // Setting a page again replaces the previous widget for that tab, and only the current tab's
    // page is visible.
    window.setPage(SettingsTab::Devices, devices);
    QTest::mouseClick(window.tabButton(SettingsTab::Devices), Qt::LeftButton);
    EXPECT_TRUE(devices->isVisible());
    EXPECT_FALSE(audio->isVisible());

    window.hide();
    window.present();
    EXPECT_EQ(window.currentTab(), SettingsTab::General);
    EXPECT_TRUE(window.tabButton(SettingsTab::General)->isChecked());

    // A screen reader reads the tabs as page tabs in a tab list, the chosen one selected, and
    // presses one as a click does.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("settings-tabs"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    QAccessibleInterface* general = QAccessible::queryAccessibleInterface(window.tabButton(SettingsTab::General));
    QAccessibleInterface* ios = QAccessible::queryAccessibleInterface(window.tabButton(SettingsTab::IPhone));
    EXPECT_EQ(general->role(), QAccessible::PageTab);
    EXPECT_EQ(general->text(QAccessible::Name), "General");
    EXPECT_TRUE(general->state().selected);
    // The chosen tab reports selected, not checked.
    EXPECT_FALSE(general->state().checked) << "a tab is chosen, not ticked";
    EXPECT_FALSE(ios->state().selected);
    // A screen reader's press action on the iOS tab switches the page just as a mouse click does.
    ios->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window.currentTab(), SettingsTab::IPhone);
    EXPECT_TRUE(ios->state().selected);
}

TEST_F(SettingsWidgetsTest, EveryPageIsPaddedAndTitledAlikeAndTheWindowFitsALowScreen) {
    SettingsWindowView window(themes);
    auto* audio = new AudioSettingsView(engine(), defaults(), themes);
    auto* companion = new CompanionSettingsView(engine(), defaults(), themes);
    auto* devices = new QLabel("devices");
    window.setPage(SettingsTab::Audio, audio);
    window.setPage(SettingsTab::IPhone, companion);
    window.setPage(SettingsTab::Devices, devices, 8);  // its lists reach 8 into the padding
    // At its own size every page fits, the longest (iOS) to its last line.
    window.show();
    window.selectTab(SettingsTab::IPhone);
    QCoreApplication::sendPostedEvents();
    // The companion page sits three parents below its scroll area; the cast fails, and the test
    // stops, if that nesting changes.
    auto* scroll = qobject_cast<QScrollArea*>(companion->parentWidget()->parentWidget()->parentWidget());
    ASSERT_TRUE(scroll);
    // The height the scroll content needs comes from heightForWidth at the viewport's width when
    // the content supports it, and from the size hint otherwise.
    const int needed = scroll->widget()->hasHeightForWidth() ? scroll->widget()->heightForWidth(scroll->viewport()->width())
                                                             : scroll->widget()->sizeHint().height();
    // Only the bottom padding may fall outside the viewport; the page's last line must still show.
    EXPECT_LE(needed - SettingsMetrics::Window::kPagePadding, scroll->viewport()->height()) << "the last line shows";
    window.hide();
    window.present();
    // The offscreen screen is 800 x 600: the window is as high as it holds, and its pages scroll.
    const QRect screen = window.screen()->availableGeometry();
    // The screen height less the allowance for the window frame is the most the window may take.
    EXPECT_LE(window.height(), screen.height() - kFrameAllowance.top() - kFrameAllowance.bottom());
    EXPECT_EQ(window.width(), 560);

    const QColor muted = palette(ThemeMode::Booth).textMuted;
    for (SettingsTab tab : {SettingsTab::Audio, SettingsTab::IPhone, SettingsTab::Devices}) {
        window.selectTab(tab);
        QWidget* page = window.page(tab);
        SCOPED_TRACE(page->objectName().toStdString());
        // Each page's top-left corner is measured in its grandparent's coordinates, which gives
        // the page padding directly.
        const QPoint corner = page->mapTo(page->parentWidget()->parentWidget(), QPoint(0, 0));
        EXPECT_EQ(corner, tab == SettingsTab::Devices ? QPoint(12, 20) : QPoint(20, 20));
        // Every section title in one style; every button a push button.
        int titles = 0;
        // A label counts as a section title only if it has the title font's family and letter
        // spacing and its text is all capitals. Each such title must also match the title pixel
        // size and the muted colour.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->font().family() != sectionTitleFont().family() || label->text() != label->text().toUpper()) continue;
            if (label->font().letterSpacing() != sectionTitleFont().letterSpacing()) continue;
            ++titles;
            EXPECT_EQ(label->font().pixelSize(), sectionTitleFont().pixelSize()) << label->text().toStdString();
            EXPECT_EQ(label->palette().color(QPalette::WindowText), muted) << label->text().toStdString();
        }
        // The Devices page here is a plain label, so only the other pages must have titles.
        if (tab != SettingsTab::Devices) {
            EXPECT_GT(titles, 0);
        }
        // No page may use tool buttons.
        EXPECT_TRUE(page->findChildren<QToolButton*>().isEmpty());
    }
}

// The Done button and Escape each emit closeRequested once, so the spy counts two.
TEST_F(SettingsWidgetsTest, DoneAndEscapeBothAskToClose) {
    SettingsWindowView window(themes);
    QSignalSpy closes(&window, &SettingsWindowView::closeRequested);
    window.present();
    QTest::mouseClick(child<QPushButton>(window, "settings-close"), Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(closes.count(), 2);
}

// Ctrl+Tab and Ctrl+Shift+Tab switch pages from wherever the focus is in the window, round the
// end, as in Qt's tab widgets, and the focus moves once, to the new page's tab: from a combo box
// (which takes Ctrl+Tab for itself) and a field as from a tab.
TEST_F(SettingsWidgetsTest, CtrlTabAndCtrlShiftTabSwitchPagesRoundTheEnd) {
    SettingsWindowView window(themes);
    auto* general = new QWidget;
    auto* picker = new QComboBox(general);
    picker->addItems({"256", "512"});
    auto* port = new QLineEdit(general);
    port->move(0, 40);
    window.setPage(SettingsTab::General, general);
    window.present();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<QWidget*> focused;
    // Every focus change is recorded, so the test can check that the focus moves exactly once and
    // lands on the new page's tab.
    QObject::connect(qApp, &QApplication::focusChanged, &window, [&](QWidget*, QWidget* now) { focused.push_back(now); });
    // Ctrl+Tab moves from General to Devices both from the combo box, which takes that key for
    // itself, and from the line edit.
    for (QWidget* from : {static_cast<QWidget*>(picker), static_cast<QWidget*>(port)}) {
        SCOPED_TRACE(from->metaObject()->className());
        window.selectTab(SettingsTab::General);
        from->setFocus(Qt::TabFocusReason);
        focused.clear();
        QTest::keyClick(from, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(window.currentTab(), SettingsTab::Devices);
        EXPECT_EQ(focused, std::vector<QWidget*>({window.tabButton(SettingsTab::Devices)}));
    }
    // X11 gives Ctrl+Shift+Tab as Backtab with both modifiers.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        SettingsTab then;
    };
    // Starting from Devices, the steps are Backtab to General, Backtab round the start to iOS,
    // Ctrl+Tab round the end to General, and Ctrl+Shift with Tab back to iOS.
    for (const Step& step : {Step{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, SettingsTab::General},
                             Step{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, SettingsTab::IPhone},
                             Step{Qt::Key_Tab, Qt::ControlModifier, SettingsTab::General},
                             Step{Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, SettingsTab::IPhone}}) {
        focused.clear();
        // Each key goes to the focused widget, which after the previous step is the new page's tab
        // button.
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        EXPECT_EQ(window.currentTab(), step.then) << tabLabel(step.then).toStdString();
        EXPECT_EQ(focused, std::vector<QWidget*>({window.tabButton(step.then)})) << tabLabel(step.then).toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.currentTab(), SettingsTab::IPhone) << "Tab alone moves the focus, not the page";
}

TEST_F(SettingsWidgetsTest, ThePortFieldStoresOnReturnAndLeavingItShowsTheStoredPort) {
    defaults().setInteger("oscPort", 9100);
    QWidget top;
    auto* section = new CompanionSettingsView(engine(), defaults(), themes, {}, &top);
    auto* other = new QLineEdit(&top);
    top.show();
    // The top widget is made the active window so that moving the focus away from the field
    // delivers the focus change the field reacts to.
    QApplication::setActiveWindow(&top);
    QLineEdit* port = child<QLineEdit>(*section, "companion-osc-port");
    EXPECT_EQ(port->text(), "9100");

    port->setFocus();
    port->selectAll();
    // Typing replaces the selected text; Return stores 9200 and restarts the listener.
    QTest::keyClicks(port, "9200");
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(defaults().integerValue("oscPort"), 9200);
    EXPECT_EQ(restarts(), 1);

    port->selectAll();
    // 65536 is out of range, so Return stores 9000 and the field shows it.
    QTest::keyClicks(port, "65536");
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(defaults().integerValue("oscPort"), 9000);
    EXPECT_EQ(port->text(), "9000");

    port->selectAll();
    QTest::keyClicks(port, "9300");
    // Leaving the field without Return puts the stored 9000 back in it and neither writes nor
    // restarts, so the count stays at 2.
    other->setFocus();  // left without Return
    EXPECT_EQ(port->text(), "9000");
    EXPECT_EQ(defaults().integerValue("oscPort"), 9000);
    EXPECT_EQ(restarts(), 2);

    // Reception off: the listener restarts (to stop) and the field cannot be edited.
    QTest::mouseClick(child<QCheckBox>(*section, "companion-osc-enabled"), Qt::LeftButton,
                      {}, QPoint(5, child<QCheckBox>(*section, "companion-osc-enabled")->height() / 2));
    // Switching reception off is stored, restarts the listener a third time, and disables the port
    // field.
    EXPECT_EQ(defaults().boolValue("oscEnabled"), false);
    EXPECT_EQ(restarts(), 3);
    EXPECT_FALSE(port->isEnabled());
}

// The PIN is masked and copied as bare digits, shown spaced on Show, and a new PIN (342914 here)
// stays shown. Hiding and showing the widget masks both codes again. The open warning and note
// appear only while the password is not required.
TEST_F(SettingsWidgetsTest, CodesCopyTheirDigitsAndTheOpenWarningFollowsTheRequirement) {
    remote.pin = "342913";
    QStringList copied;
    QWidget top;
    auto* section = new CompanionSettingsView(engine(), defaults(), themes,
                                              {[&](const QString& t) { copied << t; }, {}}, &top);
    top.show();
    auto* pin = child<QLabel>(*section, "companion-pin");
    auto* reveal = child<QPushButton>(*section, "companion-reveal-pin");
    EXPECT_EQ(pin->text(), kSecretMask);
    EXPECT_EQ(reveal->text(), "Show");
    QTest::mouseClick(child<QPushButton>(*section, "companion-copy-pin"), Qt::LeftButton);
    EXPECT_EQ(copied, QStringList{"342913"});
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_EQ(pin->text(), "3 4 2 9 1 3");
    EXPECT_EQ(reveal->text(), "Hide");
    QTest::mouseClick(child<QPushButton>(*section, "companion-new-pin"), Qt::LeftButton);
    EXPECT_EQ(pin->text(), "3 4 2 9 1 4");

    // Shown afresh (the window closed and opened again), both codes are masked once more.
    auto* password = child<QLabel>(*section, "companion-password");
    QTest::mouseClick(child<QPushButton>(*section, "companion-reveal-password"), Qt::LeftButton);
    ASSERT_NE(password->text(), kSecretMask);
    top.hide();
    top.show();
    EXPECT_EQ(pin->text(), kSecretMask);
    EXPECT_EQ(reveal->text(), "Show");
    EXPECT_EQ(password->text(), kSecretMask);
    EXPECT_EQ(child<QPushButton>(*section, "companion-reveal-password")->text(), "Show");

    auto* warning = child<QLabel>(*section, "companion-open-warning");
    auto* require = child<QCheckBox>(*section, "companion-require-password");
    EXPECT_FALSE(warning->isVisible());
    // Clearing the requirement stores false and shows the warning; ticking it again hides the
    // warning.
    require->click();
    EXPECT_EQ(defaults().boolValue("oscPinRequired"), false);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(child<QLabel>(*section, "companion-open-note")->isVisible());
    require->click();
    EXPECT_FALSE(warning->isVisible());
}

// The stored 100 is shown as an eighth entry, and building the view does not rewrite it. Only a
// real pick is stored, and picking Automatic drops the extra entry.
TEST_F(SettingsWidgetsTest, TheBufferPickerStoresOnlyWhatTheUserPicks) {
    defaults().setInteger("ioBufferFrames", 100);
    startEngine();
    QWidget top;
    auto* section = new AudioSettingsView(engine(), defaults(), themes, &top);
    top.show();
    auto* buffer = child<QComboBox>(*section, "settings-buffer-size");
    EXPECT_EQ(buffer->currentText(), "100 frames");
    EXPECT_EQ(buffer->count(), 8);
    EXPECT_EQ(defaults().integerValue("ioBufferFrames"), 100);
    // The latency label stays hidden while there is no output device.
    EXPECT_FALSE(child<QLabel>(*section, "settings-latency")->isVisible());  // no output device

    buffer->setFocus();
    // Home selects the first entry, Automatic, which stores 0.
    QTest::keyClick(buffer, Qt::Key_Home);  // Automatic
    EXPECT_EQ(defaults().integerValue("ioBufferFrames"), 0);
    EXPECT_EQ(buffer->count(), 7);
    EXPECT_EQ(buffer->currentText(), "Automatic");

    const AudioObjectID device = addOutputDevice("Interface", 2);
    hardware.setDefaultOutputDevice(device);
    settle();
    // With a default output device, the label appears with the device's readout.
    EXPECT_EQ(child<QLabel>(*section, "settings-latency")->text(), "≈ 10.7 ms out");
    EXPECT_TRUE(child<QLabel>(*section, "settings-latency")->isVisible());
    child<QCheckBox>(*section, "settings-min-latency")->click();
    EXPECT_EQ(defaults().boolValue("minLatencyMode"), true);

    // Hardware with no drift compensation does not show the switch.
    hardware.setCompensatesTapDrift(false);
    settle();
    // The view is hidden and shown again to refresh it after the hardware change, and the switch
    // is then hidden.
    section->hide();
    section->show();
    EXPECT_FALSE(child<QCheckBox>(*section, "settings-min-latency")->isVisible());
}

}  // namespace
}  // namespace quellor::test
