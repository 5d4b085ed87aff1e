// The program as a screen reader and a user with low vision meet it: the real program on a private X
// display under a window manager, its accessibility tree read over a private AT-SPI bus as a screen
// reader reads it, and its smallest texts measured in screenshots as drawn.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <cstdint>

#include "AccessibilityBus.h"
#include "QuellorProcess.h"
#include "XvfbDisplay.h"
#include "setups/MixSessionStore.h"
#include "ui/console/ConsoleFader.h"
#include "ui/style/ThemeContrast.h"

namespace quellor::test {
namespace {

// The user defaults as the program stores data values: JSON text, base64, under "$data".
QJsonObject dataValue(const QJsonObject& value) {
    return {{"$data", QString::fromLatin1(QJsonDocument(value).toJson(QJsonDocument::Compact).toBase64())}};
}

QJsonObject consoleDefaults(const QString& theme) {
    QStringList slotIDs = {"org.quellor.sim.tone-a", "org.quellor.sim.tone-b", "bus:main", "bus:phones"};
    while (slotIDs.size() < 16) slotIDs << "";
    return {{"theme", theme},
            {"oscEnabled", false},
            {"consoleSlots", QJsonArray::fromStringList(slotIDs)},
            {"stripStyles", dataValue({{"org.quellor.sim.tone-a", QJsonObject{{"group", "B"}}}})}};
}

class ScreenReader : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = AccessibilityBus::missingProgram())
            FAIL() << "cannot run: needs " << missing->toStdString() << " (bash scripts/deps.sh installs it)";
        ASSERT_TRUE(display.isRunning()) << display.failure().toStdString();
        ASSERT_TRUE(display.startWindowManager()) << display.failure().toStdString();
        bus = std::make_unique<AccessibilityBus>();
        ASSERT_TRUE(bus->isRunning()) << bus->failure().toStdString();
    }
    void TearDown() override {
        if (app->process().state() != QProcess::NotRunning) {
            EXPECT_EQ(app->stop(SIGTERM, 60), 0) << app->output().toStdString();
        }
    }

    void start() {
        bus->prepare(*app);
        app->useDisplay(display.name());
        app->start();
    }
    std::optional<QString> startupScreen() {
        return display.waitForWindow(app->pid(), "Quellor", [](const QRect& r) { return r.width() < 600; }, 120);
    }
    // Past the startup screen with Escape, in with the current setup: the main window's id.
    std::optional<QString> mainWindow() {
        const auto screen = startupScreen();
        if (!screen || !display.key(*screen, "Escape")) return std::nullopt;
        return display.waitForWindow(app->pid(), "Quellor", [](const QRect& r) { return r.width() >= 600; }, 120);
    }
    // Reads the tree until `holds` is true of it (a busy machine builds and announces a window
    // late); the last tree read.
    QJsonObject treeWhere(const std::function<bool(const QJsonObject&)>& holds, double seconds = 120) {
        QJsonObject last;
        app->waitUntil(
            [&] {
                if (auto t = bus->tree()) last = *t;
                return holds(last);
            },
            seconds);
        return last;
    }
    static std::optional<QJsonObject> focused(const QJsonObject& tree) {
        const auto found = AccessibilityBus::find(tree, [](const QJsonObject& n) { return AccessibilityBus::has(n, "focused"); });
        if (found.empty()) return std::nullopt;
        return found.back();  // the innermost
    }
    static QString describe(const std::optional<QJsonObject>& node) {
        if (!node) return "nothing";
        return node->value("role").toString() + " '" + node->value("name").toString() + "'";
    }

    XvfbDisplay display;
    std::unique_ptr<AccessibilityBus> bus;
    // A new one for each program run: each run starts on fresh folders.
    std::unique_ptr<QuellorProcess> app = std::make_unique<QuellorProcess>();
};

TEST_F(ScreenReader, TheStartupScreenNamesItsWaysInAndEachRecentSetupAndFollowsTheFocus) {
    std::vector<MixSession> setups;
    for (const char* name : {"Gig", "Rehearsal"}) {
        MixSession s;
        s.name = name;
        s.createdAt = s.modifiedAt = QDateTime::currentDateTimeUtc();
        setups.push_back(s);
    }
    QDir().mkpath(app->dataPath() + "/Quellor");
    QFile file(app->dataPath() + "/Quellor/sessions.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*MixSessionStore::encode(MixSessionFile{setups.front().id, setups}));
    file.close();
    app->seedDefaults({{"oscEnabled", false}});
    start();
    const auto screen = startupScreen();
    ASSERT_TRUE(screen) << app->output().toStdString();

    const QStringList wanted = {"New Setup…", "Open Setup…", "Recent setups", "Gig", "Rehearsal"};
    auto buttons = [](const QJsonObject& tree) {
        QStringList names;
        for (const QJsonObject& n : AccessibilityBus::find(tree, [](const QJsonObject& o) { return o.value("role") == "push button"; }))
            names << n.value("name").toString();
        return names;
    };
    QJsonObject tree = treeWhere([&](const QJsonObject& t) {
        const QStringList names = buttons(t);
        return std::all_of(wanted.begin(), wanted.end(), [&](const QString& w) { return names.contains(w); });
    });
    EXPECT_EQ(buttons(tree), wanted) << QJsonDocument(tree).toJson().toStdString();
    // The focus starts on the first way in and follows Tab from element to element.
    EXPECT_EQ(describe(focused(tree)), "push button 'New Setup…'");
    ASSERT_TRUE(display.key(*screen, "Tab"));
    tree = treeWhere([&](const QJsonObject& t) { return describe(focused(t)) == "push button 'Open Setup…'"; });
    EXPECT_EQ(describe(focused(tree)), "push button 'Open Setup…'");
}

TEST_F(ScreenReader, SpaceOnAStripsButtonsKeepsTheFocusAndEachFaderSaysItsLevel) {
    app->seedDefaults(consoleDefaults("booth"));
    start();
    const auto window = mainWindow();
    ASSERT_TRUE(window) << app->output().toStdString();
    QJsonObject tree = treeWhere([](const QJsonObject& t) { return AccessibilityBus::named(t, "PHONES fader").has_value(); });

    // Every fader offers its level through the Value interface, the level its readout shows.
    const auto faders = AccessibilityBus::find(tree, [](const QJsonObject& n) { return n.value("role") == "slider"; });
    EXPECT_EQ(faders.size(), 4u) << QJsonDocument(tree).toJson().toStdString();
    for (const QJsonObject& fader : faders) {
        const QString strip = fader.value("name").toString().chopped(QString(" fader").size());
        SCOPED_TRACE(strip.toStdString());
        ASSERT_TRUE(fader.value("interfaces").toArray().contains("Value"));
        const auto readout = AccessibilityBus::find(
            tree, [&](const QJsonObject& n) { return n.value("name").toString().startsWith(strip + " level: "); });
        ASSERT_EQ(readout.size(), 1u);
        const QString shown = readout.front().value("name").toString();
        const QRegularExpressionMatch percent = QRegularExpression(R"(: (\d+)%)").match(shown);
        ASSERT_TRUE(percent.hasMatch()) << shown.toStdString();
        EXPECT_EQ(fader.value("value").toDouble(), percent.captured(1).toDouble()) << shown.toStdString();
        EXPECT_EQ(fader.value("maximum").toDouble(), 100.0);
    }

    // Space on a strip's buttons: each lights, and the focus stays where it was.
    for (const QString button : {"Tone A mute", "Tone A solo", "Tone A cue"}) {
        SCOPED_TRACE(button.toStdString());
        ASSERT_TRUE(bus->act(button, "SetFocus"));
        tree = treeWhere([&](const QJsonObject& t) { return describe(focused(t)) == "check box '" + button + "'"; });
        ASSERT_EQ(describe(focused(tree)), "check box '" + button + "'");
        ASSERT_TRUE(display.key(*window, "space"));
        tree = treeWhere([&](const QJsonObject& t) {
            const auto b = AccessibilityBus::named(t, button);
            return b && AccessibilityBus::has(*b, "checked");
        });
        EXPECT_TRUE(AccessibilityBus::has(*AccessibilityBus::named(tree, button), "checked"));
        // Read again once the console has rebuilt around the press.
        tree = *bus->tree();
        EXPECT_EQ(describe(focused(tree)), "check box '" + button + "'");
    }

    // A key on a focused fader moves it, and the value a screen reader reads follows.
    ASSERT_TRUE(bus->act("Tone B fader", "SetFocus"));
    treeWhere([&](const QJsonObject& t) { return describe(focused(t)) == "slider 'Tone B fader'"; });
    ASSERT_TRUE(display.key(*window, "Down"));
    tree = treeWhere([&](const QJsonObject& t) {
        const auto f = AccessibilityBus::named(t, "Tone B fader");
        return f && f->value("value").toDouble() == 99.0;
    });
    EXPECT_EQ(AccessibilityBus::named(tree, "Tone B fader")->value("value").toDouble(), 99.0);
    EXPECT_TRUE(AccessibilityBus::named(tree, "Tone B level: 99%"));
}

// The main window opens with the focus on its first control, and everything a screen reader meets
// is read once, as what it is: every strip's name a button (PHONES's too), once; the top bar's
// strip count and meter source the radio buttons of a choice that say which one is chosen.
TEST_F(ScreenReader, TheMainWindowOpensOnItsFirstControlAndEveryNameAndChoiceIsReadAsWhatItIs) {
    app->seedDefaults(consoleDefaults("booth"));
    start();
    const auto window = mainWindow();
    ASSERT_TRUE(window) << app->output().toStdString();
    QJsonObject tree = treeWhere([](const QJsonObject& t) {
        return AccessibilityBus::named(t, "Strip name: PHONES").has_value() && AccessibilityBus::named(t, "16 strips");
    });
    // The sources column's first tile, as Tab would put it; not the window or the console.
    EXPECT_EQ(describe(focused(tree)).toStdString(), "push button 'Source Tone A, strip 1'");

    for (const QString strip : {"Tone A", "Tone B", "MAIN", "PHONES"}) {
        SCOPED_TRACE(strip.toStdString());
        const QString name = "Strip name: " + strip;
        const auto named = AccessibilityBus::find(tree, [&](const QJsonObject& n) { return n.value("name") == name; });
        ASSERT_EQ(named.size(), 1u) << "read once";
        EXPECT_EQ(named.front().value("role").toString(), "push button");
        EXPECT_TRUE(named.front().value("actions").toArray().contains("Press"));
    }

    auto choices = [](const QJsonObject& t) {
        QStringList out;
        for (const char* name : {"8 strips", "16 strips", "Meter source PRE", "Meter source POST"}) {
            const auto n = AccessibilityBus::named(t, name);
            if (!n) out << "none";
            else out << n->value("role").toString() + (AccessibilityBus::has(*n, "checked") ? " checked" : "");
        }
        return out;
    };
    const QString on = "radio button checked", off = "radio button";
    EXPECT_EQ(choices(tree), QStringList({on, off, off, on}));
    // Pressing a choice chooses it, and the other one says it is not chosen any more.
    ASSERT_TRUE(bus->act("Meter source PRE", "Press"));
    tree = treeWhere([&](const QJsonObject& t) { return choices(t)[2] == on; });
    EXPECT_EQ(choices(tree), QStringList({on, off, on, off}));
}

// What a screen reader hears as the keyboard goes through the windows, listened to on the bus: each
// focus change once, on a control the user can act on, in a window that is active.
class ScreenReaderListening : public ScreenReader {
protected:
    void SetUp() override {
        ScreenReader::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(bus->listen());
        // While a screen reader listens, Qt's bridge to the bus keeps a copy of every key until the
        // bus answers, and never frees one whose window closed meanwhile (Return in a file panel):
        // a leak of Qt's, not the program's, which would fail the program's exit.
        app->environment().insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0");
    }
    // Types keys to whatever window has the focus, as a user does: giving a window the focus first
    // would hide a window that the window system shows active but the program does not.
    bool typeKeys(const QString& keys) { return display.run("xdotool", {"key", "--clearmodifiers", keys}).has_value(); }
    // The focus events heard in [from, to).
    std::vector<QJsonObject> focusEvents(std::size_t from, std::size_t to) {
        const std::vector<QJsonObject> events = bus->heard();
        std::vector<QJsonObject> out;
        for (std::size_t i = from; i < std::min(to, events.size()); ++i)
            if (events[i].value("event") == "focus") out.push_back(events[i]);
        return out;
    }
    static QString said(const std::vector<QJsonObject>& events) {
        QStringList words;
        for (const QJsonObject& e : events) words << e.value("role").toString() + " '" + e.value("name").toString() + "'";
        return words.join(", ");
    }
    // Presses Tab and waits to hear the control it goes to; that event's index.
    std::optional<std::size_t> tabOn(std::size_t from) {
        if (!typeKeys("Tab")) return std::nullopt;
        return bus->waitToHear([](const QJsonObject& e) { return e.value("event") == "focus"; }, from);
    }
};

// The main window opens with its first control announced last; after Ctrl+O has opened a setup
// from its file panel, the window is active and Tab is heard.
TEST_F(ScreenReaderListening, TheMainWindowOpensOnItsFirstControlAndKeepsTheFocusAfterCtrlO) {
    app->seedDefaults(consoleDefaults("booth"));
    MixSession gig;
    gig.name = "Gig";
    gig.createdAt = gig.modifiedAt = QDateTime::currentDateTimeUtc();
    gig.stripSlots = QStringList{"org.quellor.sim.tone-b", "bus:main", "bus:phones"};
    const QString path = app->homePath() + "/gig.quellorsetup";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*MixSessionStore::encode(gig));
    file.close();
    start();
    const auto window = mainWindow();
    ASSERT_TRUE(window) << app->output().toStdString();

    const QString first = "Source Tone A, strip 1";
    const auto opened = bus->waitToHear(AccessibilityBus::focusOn("push button", first));
    ASSERT_TRUE(opened) << said(focusEvents(0, SIZE_MAX)).toStdString();
    // Nothing is announced after it: the next focus event heard is the one Tab causes.
    const auto next = tabOn(*opened + 1);
    ASSERT_TRUE(next);
    EXPECT_NE(bus->heard()[*next].value("name").toString(), "Mixer");
    EXPECT_EQ(said(focusEvents(*opened + 1, *next + 1)).toStdString(), said({bus->heard()[*next]}).toStdString());
    EXPECT_NE(bus->heard()[*next].value("name").toString(), first) << "Tab goes on from the first control";

    ASSERT_TRUE(display.key(*window, "ctrl+o"));
    const auto panel = display.waitForWindow(app->pid(), "Open a Quellor setup", 120);
    ASSERT_TRUE(panel) << app->output().toStdString();
    ASSERT_TRUE(display.type(*panel, path));
    ASSERT_TRUE(typeKeys("Return"));
    ASSERT_TRUE(display.waitUntil([&] { return display.windows(app->pid(), "Open a Quellor setup").isEmpty(); }, 120));
    // The window under the panel is active for the bus too.
    auto frameActive = [](const QJsonObject& t) {
        const auto frames = AccessibilityBus::find(t, [](const QJsonObject& n) { return n.value("role") == "frame"; });
        return frames.size() == 1 && AccessibilityBus::has(frames.front(), "active");
    };
    EXPECT_TRUE(frameActive(treeWhere(frameActive, 60)));
    const std::size_t mark = bus->heard().size();
    const auto tab = tabOn(mark);
    ASSERT_TRUE(tab) << "Tab after the panel closed is heard";
    EXPECT_EQ(QJsonDocument(bus->heard()[*tab].value("window").toArray()).toJson(QJsonDocument::Compact).toStdString(),
              R"(["frame","Quellor"])")
        << said({bus->heard()[*tab]}).toStdString();
}

// Ctrl+Tab changes the settings page from the Buffer size picker, a combo box, with one focus event:
// the new page's tab.
TEST_F(ScreenReaderListening, CtrlTabFromTheBufferSizePickerChangesThePageWithOneFocusEvent) {
    app->seedDefaults(consoleDefaults("booth"));
    start();
    const auto window = mainWindow();
    ASSERT_TRUE(window) << app->output().toStdString();
    ASSERT_TRUE(display.key(*window, "ctrl+comma"));
    const auto settings = display.waitForWindow(app->pid(), "Settings", 120);
    ASSERT_TRUE(settings);
    // The Audio page, two pages on; then Tab goes round the window to the picker.
    ASSERT_TRUE(bus->waitToHear(AccessibilityBus::focusOn("page tab", "General")));
    ASSERT_TRUE(typeKeys("ctrl+Tab"));
    ASSERT_TRUE(bus->waitToHear(AccessibilityBus::focusOn("page tab", "Devices")));
    ASSERT_TRUE(typeKeys("ctrl+Tab"));
    std::optional<std::size_t> at = bus->waitToHear(AccessibilityBus::focusOn("page tab", "Audio"));
    ASSERT_TRUE(at);
    // On Linux Qt names a combo box by its current choice ("Automatic") and its label by relation.
    for (int step = 0; step < 30 && bus->heard()[*at].value("role") != "combo box"; ++step) {
        at = tabOn(*at + 1);
        ASSERT_TRUE(at);
    }
    ASSERT_EQ(bus->heard()[*at].value("role").toString(), "combo box") << said(focusEvents(0, SIZE_MAX)).toStdString();

    const std::size_t mark = bus->heard().size();
    ASSERT_TRUE(typeKeys("ctrl+Tab"));
    const auto page = bus->waitToHear(AccessibilityBus::focusOn("page tab", "iOS"), mark);
    ASSERT_TRUE(page) << said(focusEvents(mark, SIZE_MAX)).toStdString();
    const auto after = tabOn(*page + 1);
    ASSERT_TRUE(after);
    EXPECT_EQ(said(focusEvents(mark, *after)).toStdString(), "page tab 'iOS'");
}

// A menu opened from the keyboard announces its first item and is in the tree while it is open; Alt
// and a menu's letter open that menu and keep it open.
TEST_F(ScreenReaderListening, MenusOpenedFromTheKeyboardAnnounceTheirFirstItemAndStayOpen) {
    app->seedDefaults(consoleDefaults("booth"));
    start();
    const auto window = mainWindow();
    ASSERT_TRUE(window) << app->output().toStdString();
    treeWhere([](const QJsonObject& t) { return AccessibilityBus::named(t, "Strip name: Tone A").has_value(); });

    ASSERT_TRUE(bus->act("Strip name: Tone A", "SetFocus"));
    const auto name = bus->waitToHear(AccessibilityBus::focusOn("push button", "Strip name: Tone A"));
    ASSERT_TRUE(name);
    ASSERT_TRUE(typeKeys("space"));
    const auto item = bus->waitToHear(AccessibilityBus::focusOn("menu item"), *name + 1);
    ASSERT_TRUE(item) << said(focusEvents(*name, SIZE_MAX)).toStdString();
    const QJsonObject tree = treeWhere([](const QJsonObject& t) {
        const auto block = AccessibilityBus::named(t, "Strip name: Tone A");
        return block && !AccessibilityBus::find(*block, [](const QJsonObject& n) { return n.value("role") == "popup menu"; }).empty();
    });
    const auto block = AccessibilityBus::named(tree, "Strip name: Tone A");
    ASSERT_TRUE(block);
    const auto menus = AccessibilityBus::find(*block, [](const QJsonObject& n) { return n.value("role") == "popup menu"; });
    ASSERT_EQ(menus.size(), 1u) << "the open menu hangs from the control that opened it";
    EXPECT_TRUE(AccessibilityBus::named(menus.front(), bus->heard()[*item].value("name").toString()));
    ASSERT_TRUE(typeKeys("Escape"));
    ASSERT_TRUE(bus->waitToHear(AccessibilityBus::focusOn("push button", "Strip name: Tone A"), *item + 1));

    // Alt+Q opens the Quellor menu with its first item (the update check) chosen, and Down goes on
    // to "Settings…": the menu stayed open.
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::size_t mark = bus->heard().size();
        ASSERT_TRUE(typeKeys("alt+q"));
        const auto first = bus->waitToHear(
            [](const QJsonObject& e) {
                return AccessibilityBus::focusOn("menu item")(e) && e.value("name") != "Quellor";  // not the bar's title
            },
            mark);
        ASSERT_TRUE(first) << said(focusEvents(mark, SIZE_MAX)).toStdString();
        ASSERT_TRUE(typeKeys("Down"));
        const auto second = bus->waitToHear([](const QJsonObject& e) { return e.value("event") == "focus"; }, *first + 1);
        ASSERT_TRUE(second);
        EXPECT_EQ(said({bus->heard()[*second]}).toStdString(), "menu item 'Settings…'") << said(focusEvents(mark, SIZE_MAX)).toStdString();
        // Escape closes the menu, and again leaves the menu bar, back to the strip's name.
        ASSERT_TRUE(typeKeys("Escape"));
        ASSERT_TRUE(bus->waitToHear(AccessibilityBus::focusOn("menu item", "Quellor"), *second + 1));
        ASSERT_TRUE(typeKeys("Escape"));
        ASSERT_TRUE(bus->waitToHear(AccessibilityBus::focusOn("push button", "Strip name: Tone A"), *second + 1));
    }
}

// How a text reads as drawn: against its ground (the commonest colour of its box), the contrast
// that its third strongest pixel reaches, so that no lone pixel decides.
double drawnContrast(const QImage& shot, const QRect& box, QColor* ground = nullptr) {
    QHash<QRgb, int> counts;
    std::vector<QRgb> pixels;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = shot.pixel(x, y) | 0xFF000000u;
            pixels.push_back(p);
            ++counts[p];
        }
    if (pixels.size() < 3) return 0;
    QRgb commonest = pixels.front();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(commonest)) commonest = it.key();
    std::vector<double> ratios;
    for (QRgb p : pixels) ratios.push_back(contrastRatio(QColor(p), QColor(commonest)));
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    if (ground) *ground = QColor(commonest);
    return ratios[2];
}

TEST_F(ScreenReader, TheSmallestTextsOfTheConsoleReadAt4Point5InEveryThemeAsDrawn) {
    for (const QString theme : {"booth", "studio", "daylight"}) {
        SCOPED_TRACE(theme.toStdString());
        if (app->process().state() != QProcess::NotRunning) {
            ASSERT_EQ(app->stop(SIGTERM, 60), 0) << app->output().toStdString();
        }
        app = std::make_unique<QuellorProcess>();
        app->seedDefaults(consoleDefaults(theme));
        start();
        ASSERT_TRUE(mainWindow()) << app->output().toStdString();
        const QJsonObject tree = treeWhere([](const QJsonObject& t) {
            return AccessibilityBus::named(t, "Group B: these faders move together").has_value() &&
                   AccessibilityBus::named(t, "Tone B level: 100%").has_value();
        });
        auto boxWhere = [&](const std::function<bool(const QJsonObject&)>& match) {
            const auto found = AccessibilityBus::find(tree, match);
            return found.empty() ? QRect() : AccessibilityBus::extents(found.front());
        };
        auto box = [&](const QString& name) {
            const QRect r = boxWhere([&](const QJsonObject& n) { return n.value("name") == name; });
            EXPECT_FALSE(r.isEmpty()) << name.toStdString();
            return r;
        };
        // Where each text is drawn: the boxes of the widgets that draw it, less the edges and
        // outlines of their controls; the scale's "40" where the fader's geometry puts it.
        const QRect fader = box("Tone A fader");
        FaderGeometry geometry;
        geometry.width = fader.width();
        geometry.height = fader.height();
        QRect forty, infinity;
        for (const FaderGeometry::ScaleMark& mark : geometry.scaleMarks()) {
            const QPoint anchor = fader.topLeft() + mark.labelAnchor.toPoint();
            const QRect label(anchor.x() - 1, anchor.y() - 6, 16, 12);
            if (mark.label == "40") forty = label;
            if (mark.label == "∞") infinity = label;
        }
        const QRect mainMute = box("Mute the whole mix");
        const QRect readout = box("Tone B level: 100%");
        const QRect route = box("Output of Tone A: → MAIN");
        // The name itself: the header of the name block, right of its colour bar (7 in, 3 wide, 5
        // before the name), above its route line.
        const QRect block = box("Strip name: Tone B");
        const QRect routeB = box("Output of Tone B: → MAIN");
        const QRect name(block.left() + 15, block.top() + 1, 50, routeB.top() - block.top() - 1);
        const std::vector<std::pair<QString, QRect>> texts = {
            {"the fader scale's 40", forty},
            {"the fader scale's ∞", infinity},
            {"a route line", route.adjusted(0, 0, std::min(0, 50 - route.width()), 0)},
            {"a kind tag", box("Output strip")},
            {"a group tag", box("Group B: these faders move together").adjusted(2, 2, -2, -2)},
            {"an unlit S", box("Tone B solo").adjusted(3, 3, -3, -3)},
            {"MAIN's M", QRect(mainMute.center().x() - 10, mainMute.top() + 3, 20, mainMute.height() - 6)},
            {"a readout", readout.adjusted(2, 2, 0, -2).intersected(QRect(readout.left(), readout.top(), 42, readout.height()))},
            {"a strip name", name},
            {"the unchosen 16", box("16 strips")},
            {"the unchosen PRE", box("Meter source PRE")},
        };
        // The console has painted and stands still (its meters move, outside these boxes): the
        // same pixels in two pictures one after the other.
        QImage shot = display.screenshot();
        auto same = [&](const QImage& a, const QImage& b) {
            for (const auto& [what, r] : texts)
                if (r.isEmpty() || a.copy(r) != b.copy(r)) return false;
            return true;
        };
        ASSERT_TRUE(display.waitUntil([&] {
            const QImage next = display.screenshot();
            const bool still = !shot.isNull() && same(shot, next);
            shot = next;
            return still;
        }, 60));
        for (const auto& [what, r] : texts) {
            QColor ground;
            const double contrast = drawnContrast(shot, r, &ground);
            EXPECT_GE(contrast, kTextContrast) << what.toStdString() << " on " << ground.name().toStdString() << " reads at "
                                               << contrast;
            std::cout << theme.toStdString() << ": " << what.toStdString() << " " << contrast << " on " << ground.name().toStdString() << "\n";
        }
    }
}

}  // namespace
}  // namespace quellor::test
