// The buses and their drop zones: naming a bus, publishing and withdrawing zones, and hit-testing a
// dragged device against them; a device dropped on an application's row.
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "PanelsFixture.h"
#include "ui/panels/DropZoneBoard.h"
#include "ui/panels/DropZones.h"

namespace quellor::test {
namespace {

// kAllOutputBuses must list exactly Main then Phones. Each bus maps to its raw key, an upper-case
// display name and a "bus:" route id, and parsing the raw key gives the bus back. With the same
// seed 7, hashing a bus equals hashing its raw key as a QString.
TEST(OutputBusTest, RawValuesNamesAndRouteIds) {
    EXPECT_EQ(std::vector<OutputBus>(kAllOutputBuses.begin(), kAllOutputBuses.end()),
              (std::vector<OutputBus>{OutputBus::Main, OutputBus::Phones}));
    struct Case { OutputBus bus; const char* raw; const char* name; const char* route; };
    for (const Case& c : {Case{OutputBus::Main, "main", "MAIN", "bus:main"},
                          Case{OutputBus::Phones, "phones", "PHONES", "bus:phones"}}) {
        EXPECT_EQ(rawValue(c.bus), c.raw);
        EXPECT_EQ(outputBusFromRawValue(c.raw), c.bus);
        EXPECT_EQ(displayName(c.bus), c.name);
        EXPECT_EQ(routeID(c.bus), c.route);
        EXPECT_EQ(qHash(c.bus, 7), qHash(QString(c.raw), 7));
    }
    // Parsing accepts only the exact raw key. Other casing, a leading or trailing space, the empty
    // string and a route id all give nullopt, and the streamed value names the input that failed.
    for (const char* other : {"Main", "PHONES", " main", "main ", "", "bus:main"})
        EXPECT_EQ(outputBusFromRawValue(other), std::nullopt) << other;
}

// An empty BusZones reports empty and hits nothing, and a default-constructed AppRouteZones hits
// nothing either.
TEST(DropZonesTest, NoZoneIsNoTarget) {
    BusZones zones;
    EXPECT_TRUE(zones.empty());
    EXPECT_EQ(zones.hit({10, 10}), std::nullopt);
    EXPECT_EQ(AppRouteZones().hit({0, 0}), std::nullopt);
}

// Zones are keyed by bus, so publishing Main again moves its rectangle instead of adding a third
// entry. Rectangles are x, y, width, height, so Main now covers x 200–300, y 0–50: (250,25) hits
// it, while (50,25), inside the old frame, hits nothing.
TEST(DropZonesTest, ALaterZoneOfTheSameKeyReplacesTheEarlierAndOtherKeysStay) {
    BusZones zones;
    zones.publish(OutputBus::Main, {0, 0, 100, 50});
    zones.publish(OutputBus::Phones, {0, 60, 100, 50});
    zones.publish(OutputBus::Main, {200, 0, 100, 50});
    ASSERT_EQ(zones.zones().size(), 2u);
    EXPECT_EQ(zones.zones().at(OutputBus::Main), QRectF(200, 0, 100, 50));
    EXPECT_EQ(zones.hit({250, 25}), OutputBus::Main);
    EXPECT_EQ(zones.hit({50, 25}), std::nullopt) << "the old MAIN frame is no zone any more";
    EXPECT_EQ(zones.hit({50, 80}), OutputBus::Phones);

    // Republishing Phones replaces its frame with a 10x10 square at the origin. Withdraw then
    // removes the key, so (5,5), which lay inside that square, no longer hits.
    zones.publish(OutputBus::Phones, {0, 0, 10, 10});
    EXPECT_EQ(zones.zones().at(OutputBus::Phones), QRectF(0, 0, 10, 10));
    zones.withdraw(OutputBus::Phones);
    EXPECT_EQ(zones.hit({5, 5}), std::nullopt);
}

TEST(DropZonesTest, OverlappingZonesAnswerMainBeforePhonesAndApplicationsInKeyOrder) {
    // Published in the opposite order: the answer does not depend on it.
    BusZones buses;
    buses.publish(OutputBus::Phones, {0, 0, 100, 100});
    buses.publish(OutputBus::Main, {50, 50, 100, 100});
    // (75,75) lies in both squares, since Phones spans 0–100 and Main spans 50–150, and Main wins
    // although it was published last. (25,25) lies in Phones alone.
    EXPECT_EQ(buses.hit({75, 75}), OutputBus::Main);
    EXPECT_EQ(buses.hit({25, 25}), OutputBus::Phones);
    // (150,150) is Main's bottom-right corner, 50 + 100 on each axis. It still hits, so the right
    // and bottom edges count as inside.
    EXPECT_EQ(buses.hit({150, 150}), OutputBus::Main) << "edges belong to the zone";

    // (10,25) lies in both rows, because org.zeta covers y 0–30 and com.alpha covers y 20–50;
    // "com.alpha" is the answer. y 80 is below both rows.
    AppRouteZones apps;
    apps.publish("org.zeta", {0, 0, 100, 30});
    apps.publish("com.alpha", {0, 20, 100, 30});
    EXPECT_EQ(apps.hit({10, 25}), "com.alpha");
    EXPECT_EQ(apps.hit({10, 5}), "org.zeta");
    EXPECT_EQ(apps.hit({10, 80}), std::nullopt);
}

TEST(DropZoneBoardTest, AZoneIsOnlyTheVisiblePartOfItsView) {
    // A 40-pixel header over a 100-pixel scrolled page whose content holds two 60-pixel rows.
    QWidget window;
    window.setFixedSize(200, 140);
    auto* header = new QWidget(&window);
    header->setGeometry(0, 0, 200, 40);
    auto* page = new QScrollArea(&window);
    page->setGeometry(0, 40, 200, 100);
    page->setFrameShape(QFrame::NoFrame);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setFixedSize(200, 300);
    auto* first = new QWidget(content);
    first->setGeometry(0, 0, 200, 60);
    auto* second = new QWidget(content);
    second->setGeometry(0, 200, 200, 60);
    page->setWidget(content);
    // After each scroll below the zones are read again with no further call, so the board's zones
    // follow the scroll position of the registered widgets.
    DropZoneBoard board;
    board.putBus(first, OutputBus::Main);
    board.putApp(second, "com.alpha");
    window.show();

    // The first row sits at content y 0, which the page shows at window y 40 under the header, so
    // its zone is the full 200x60 there. The second row, at content y 200, lies beyond the
    // 100-pixel viewport, so no application zone exists.
    EXPECT_EQ(board.busZones().zones().at(OutputBus::Main), QRectF(0, 40, 200, 60));
    EXPECT_TRUE(board.appZones().empty()) << "a row below the page's bottom edge";

    // Scrolling by 30 puts the row at window y 10–70. The part above 40 is behind the header, so
    // the zone is cut to the viewport and keeps 30 pixels, from 40 to 70.
    page->verticalScrollBar()->setValue(30);
    EXPECT_EQ(board.busZones().zones().at(OutputBus::Main), QRectF(0, 40, 200, 30));
    // (100,20) is where the scrolled row lies under the header; because of the clipping it hits
    // nothing.
    EXPECT_EQ(board.busZones().hit({100, 20}), std::nullopt) << "over the header, where the card lies hidden";

    // At 200 the first row's content span 0–60 is above the viewport and its zone is gone. The
    // second row's content y 200 now meets the viewport top at window y 40, so it shows all 60
    // pixels.
    page->verticalScrollBar()->setValue(200);
    EXPECT_TRUE(board.busZones().empty()) << "scrolled out of sight";
    EXPECT_EQ(board.appZones().zones().at("com.alpha"), QRectF(0, 40, 200, 60));
}

using DeviceRouteTest = PanelsFixture;

// Both calls return true, yet the player's outputs hold SPK only once, so a repeated drop adds no
// duplicate, and the radio is left untouched. The fixture's tapAggregate for the player becomes
// nonzero.
TEST_F(DeviceRouteTest, ADeviceDroppedOnARowIsAddedToThatApplicationsOutputsOnce) {
    const AudioDevice speakerDevice = outputDevice("SPK");
    EXPECT_TRUE(routeDeviceToApp(engine(), kPlayer, speakerDevice));
    EXPECT_TRUE(routeDeviceToApp(engine(), kPlayer, speakerDevice));
    EXPECT_EQ(engine().outputDeviceUIDs(app(kPlayer)), QStringList{"SPK"});
    EXPECT_TRUE(engine().outputDeviceUIDs(app(kRadio)).isEmpty());
    EXPECT_NE(tapAggregate(kPlayer), 0u) << "the application plays to its new output";
}

// Once the radio's process has quit and the fixture has settled, routing to it fails, as does
// routing to a bundle id that never ran. Neither attempt creates a volume entry.
TEST_F(DeviceRouteTest, AnApplicationThatQuitDuringTheDragIsNoTarget) {
    const AudioDevice speakerDevice = outputDevice("SPK");
    quitApp(102, radioProcess);
    settle();
    EXPECT_FALSE(routeDeviceToApp(engine(), kRadio, speakerDevice));
    EXPECT_FALSE(routeDeviceToApp(engine(), "com.example.never", speakerDevice));
    EXPECT_TRUE(engine().volumes().empty());
}

}  // namespace
}  // namespace quellor::test
