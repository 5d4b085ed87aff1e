// The mixer view's sources page as a widget: its three forms, and the rows in the monitor's order in
// a list framed to their outputs.
#include <QLabel>
#include <QScrollArea>

#include "EngineFixture.h"
#include "remote/MIDIMappingManager.h"
#include "ui/panels/AppRowWidget.h"
#include "ui/panels/MixerSourcesPageView.h"
#include "ui/style/ThemeController.h"

namespace quellor::test {
namespace {

// SPK is the default output and USB is a second output. page() builds a shown 420x600 view over
// the engine, the MIDI mappings and the themes, and the test owns it.
class MixerSourcesPageViewTest : public EngineFixture {
protected:
    void SetUp() override {
        speakers = addOutputDevice("SPK", 2);
        usb = addOutputDevice("USB", 2);
        hardware.setDefaultOutputDevice(speakers);
    }
    std::unique_ptr<MixerSourcesPageView> page() {
        auto p = std::make_unique<MixerSourcesPageView>(engine(), mappings, themes);
        p->resize(420, 600);
        p->show();
        return p;
    }
    // Collects each row's bundle id in the view's row order, so the tests can check the order of
    // the rows.
    static QStringList rowIDs(const MixerSourcesPageView& p) {
        QStringList ids;
        for (AppRowWidget* row : p.rows()) ids.append(row->app().bundleID);
        return ids;
    }

    ThemeController themes{defaults()};
    MIDIMappingManager mappings{defaults()};
    AudioObjectID speakers = 0;
    AudioObjectID usb = 0;
};

TEST_F(MixerSourcesPageViewTest, WaitsForTheEngineThenListsEveryApplicationFramedToItsOutputs) {
    addApp(101, kPlayer, /*playing*/ false);
    addApp(102, kRadio);
    auto p = page();
    // Before startEngine the page is in the Waiting form, with a "sources-waiting" child.
    EXPECT_EQ(p->form(), MixerSourcesPage::Form::Waiting);
    EXPECT_TRUE(p->findChild<QWidget*>("sources-waiting"));
    EXPECT_FALSE(p->findChild<QWidget*>("sources-heading")) << "no heading while waiting";

    startEngine();
    ASSERT_EQ(p->form(), MixerSourcesPage::Form::List);
    // The radio comes before the player, and the list's height is two 53-pixel rows for
    // applications with no added outputs.
    EXPECT_EQ(rowIDs(*p), (QStringList{kRadio, kPlayer})) << "the monitor's order, silent applications too";
    ASSERT_TRUE(p->list());
    EXPECT_EQ(p->list()->height(), 53 + 53);
    EXPECT_EQ(p->findChild<QLabel*>("sources-heading")->text(), "SOURCES");

    // Picks the USB device by uid; if it were absent, device would stay default-constructed.
    AudioDevice device;
    for (const AudioDevice& d : engine().deviceMonitor().devices())
        if (d.uid == "USB") device = d;
    engine().addOutput(device, app(kPlayer));
    // After settle the player's row grows from 53 to 88 for its added output, and only the second
    // row, the player's, is flagged as the route target.
    p->setRouteTarget(kPlayer);
    settle();
    EXPECT_EQ(p->list()->height(), 53 + 88);
    ASSERT_EQ(p->rows().size(), 2u);
    EXPECT_FALSE(p->rows()[0]->model().isRouteTarget);
    EXPECT_TRUE(p->rows()[1]->model().isRouteTarget) << "the player's row is under the dragged device";

    // A level change alone keeps the rows (a slider may be held under the pointer).
    AppRowWidget* first = p->rows().front();
    // After a volume change and settle, the front row is still the same widget pointer, so the
    // view updated the rows in place instead of rebuilding them.
    engine().setVolume(0.5f, app(kRadio));
    settle();
    EXPECT_EQ(p->rows().front(), first);
}

// Without capture permission and with no applications, the page takes the Empty form. Its
// "sources-empty" child carries its own heading and a label reading "No apps are running".
TEST_F(MixerSourcesPageViewTest, WithNoApplicationsTheEmptyStateThenTheListEvenWithoutThePermission) {
    hardware.io().setCapturePermission(false);
    startEngine();
    auto p = page();
    EXPECT_EQ(p->form(), MixerSourcesPage::Form::Empty);
    QWidget* empty = p->findChild<QWidget*>("sources-empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->findChild<QLabel*>("sources-heading"));
    bool noApps = false;
    // Scans every label under the empty state, since the test looks for the message by its text,
    // not by an object name.
    for (QLabel* l : empty->findChildren<QLabel*>()) noApps = noApps || l->text() == "No apps are running";
    EXPECT_TRUE(noApps);

    addApp(101, kPlayer);
    settle();
    engine().setVolume(0.5f, app(kPlayer));  // the player now needs a tap, which is refused
    settle();
    // Even though the engine now needs capture permission, the page shows the List form, so a
    // missing permission does not hide the list.
    ASSERT_TRUE(engine().needsAudioCapturePermission());
    EXPECT_EQ(p->form(), MixerSourcesPage::Form::List);
    EXPECT_TRUE(p->findChild<QWidget*>("sources-list"));
}

}  // namespace
}  // namespace quellor::test
