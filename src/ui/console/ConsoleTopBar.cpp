/*
 * Computes the top bar's layout and button faces. rowLayout lists each row's items left to right
 * with their margins, idealWidth sums them against the measured ItemWidths, and rowThatFits tries
 * A, B and C in turn before falling back to D. The instance methods read the lock, sidebar,
 * meter-source and theme state from the defaults, the engine and the theme controller through
 * QPointers, turn it into TopBarButtonFace values and the more-menu, and write the user's choices
 * back there. When one of those objects is gone, each accessor returns a fallback and each action
 * does nothing.
 */
#include "ui/console/ConsoleTopBar.h"

#include <set>

#include "engine/MeterSource.h"
#include "engine/MixerEngine.h"
#include "ui/style/StandardColors.h"
#include "ui/console/ConsoleLock.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using Kind = ConsoleTopBar::Item::Kind;
using T = ConsoleMetrics::TopBar;

// A flexible space's length is not a measured width: its minLength and the spare room the widget
// shares out give it its length, so it counts as 0 here.
double ConsoleTopBar::ItemWidths::of(Kind kind) const {
    switch (kind) {
    case Kind::Title: return title;
    case Kind::StripCountCard: return stripCountCard;
    case Kind::FlexibleSpace: return 0;
    case Kind::LockFull: return lockFull;
    case Kind::LockCompact: return lockCompact;
    case Kind::MeterCard: return meterCard;
    case Kind::ClearSolo: return clearSolo;
    case Kind::Divider: return T::kLineWidth;
    case Kind::ThemeSwitchWidget: return themeSwitch;
    case Kind::MoreMenu: return moreMenu;
    case Kind::IconGroup: return iconGroup;
    case Kind::RecCard: return recCard;
    case Kind::RecCardCompact: return recCardCompact;
    case Kind::MainRecordingCard: return mainRecordingCard;
    }
    // Reached only by a Kind value outside the listed enumerators.
    return 0;
}

ConsoleTopBar::RowLayout ConsoleTopBar::rowLayout(Row row, bool showsClearSolo, bool withRecordingCards) {
    // Only row D puts a fixed gap between neighbouring items; rows A to C rely on each item's own
    // leading and trailing room.
    RowLayout layout{row, row == Row::D ? T::kNarrowRowSpacing : 0.0, {}};
    // Arguments follow Item's field order (kind, leading, trailing, minLength), so positional
    // calls such as add(Kind::Divider, d, d) set equal room on both sides.
    auto add = [&](Kind kind, double leading = 0, double trailing = 0, double minLength = 0) {
        layout.items.push_back({kind, leading, trailing, minLength});
    };
    switch (row) {
    case Row::A:
    case Row::B: {
        // B is A with tighter room around its items.
        const bool a = row == Row::A;
        const T::Room& room = a ? T::kWideRoom : T::kTightRoom;
        add(Kind::Title, 0, T::kTitleTrailing);
        add(Kind::StripCountCard);
        if (withRecordingCards) {
            // Only the widest row has room for the recording source switch.
            add(a ? Kind::RecCard : Kind::RecCardCompact, room.recCardLeading);
            add(Kind::MainRecordingCard, room.mainRecordingLeading);
        }
        // The flexible space splits the left group (title, cards) from the right group; its
        // minLength counts toward the ideal width, so a row only fits if this gap can be at least
        // that wide.
        add(Kind::FlexibleSpace, 0, 0, room.flexibleMin);
        add(Kind::LockFull, 0, room.lockTrailing);
        add(Kind::MeterCard);
        if (showsClearSolo) add(Kind::ClearSolo, room.clearSoloLeading);
        // Two dividers frame the theme switch, each with the same room before and after it.
        add(Kind::Divider, room.divider, room.divider);
        add(Kind::ThemeSwitchWidget);
        add(Kind::Divider, room.divider, room.divider);
        add(Kind::IconGroup);
        break;
    }
    case Row::C:
        add(Kind::Title, 0, T::kTitleTrailing);
        add(Kind::StripCountCard);
        if (withRecordingCards) {
            add(Kind::RecCardCompact, T::kTightRoom.recCardLeading);
            add(Kind::MainRecordingCard, T::kTightRoom.mainRecordingLeading);
        }
        add(Kind::FlexibleSpace, 0, 0, T::kTightRoom.flexibleMin);
        // In C, CLEAR SOLO sits directly after the flexible space with no extra leading room, and
        // the lock switches to its compact icon.
        if (showsClearSolo) add(Kind::ClearSolo);
        add(Kind::LockCompact);
        add(Kind::MoreMenu);
        add(Kind::IconGroup);
        break;
    case Row::D:
        // The REC ball stays within reach however narrow the bar.
        if (withRecordingCards) add(Kind::RecCardCompact);
        add(Kind::FlexibleSpace, 0, 0, T::kNarrowRowFlexibleMin);
        add(Kind::LockCompact);
        add(Kind::MoreMenu);
        add(Kind::IconGroup);
        break;
    }
    return layout;
}

double ConsoleTopBar::idealWidth(const RowLayout& layout, const ItemWidths& widths) {
    // n items have n-1 gaps. The empty check keeps size()-1 from wrapping around on the unsigned
    // size.
    double width = layout.items.empty() ? 0 : layout.spacing * double(layout.items.size() - 1);
    // For example, items with leading 0, width 60 and trailing 12, plus width 40, plus a flexible
    // space with minLength 16, sum to 128; with a spacing of 8 over three items, the total is 144.
    for (const Item& item : layout.items) width += item.leading + widths.of(item.kind) + item.minLength + item.trailing;
    return width;
}

ConsoleTopBar::Row ConsoleTopBar::rowThatFits(double barWidth, const ItemWidths& widths,
                                              bool showsClearSolo, bool withRecordingCards) {
    // Padding on both sides comes off first, because ideal widths exclude it: a 600-wide bar with
    // padding 12 leaves 576.
    const double available = barWidth - 2 * T::kHorizontalPadding;
    // Widest first, so the richest row that fits wins. If A needs 620 and B needs 560 in that 576,
    // B is chosen.
    for (Row row : {Row::A, Row::B, Row::C})
        if (idealWidth(rowLayout(row, showsClearSolo, withRecordingCards), widths) <= available) return row;
    // D is returned even when it does not fit, so some row is always shown.
    return Row::D;
}

ConsoleTopBar::ConsoleTopBar(MixerEngine& engine, UserDefaults& defaults, ThemeController& themes,
                             std::function<void()> onSettings)
    : engine_(&engine), defaults_(&defaults), themes_(&themes), onSettings_(std::move(onSettings)) {}

// Without a theme controller, the bar paints in the Booth theme.
ThemeMode ConsoleTopBar::theme() const { return themes_ ? themes_->current() : ThemeMode::Booth; }
Palette ConsoleTopBar::palette() const { return quellor::palette(theme()); }
QColor ConsoleTopBar::background() const { return palette().panel; }
QColor ConsoleTopBar::hair() const { return palette().hair; }
QColor ConsoleTopBar::titleColor() const { return palette().textSecondary; }

// Computed live from the engine's solo set, so the layout re-checks it whenever it is laid out.
bool ConsoleTopBar::showsClearSolo() const { return engine_ && !engine_->soloed().empty(); }

void ConsoleTopBar::clearSolo() const {
    if (!engine_) return;
    // A copy: each release changes the set.
    const std::set<QString> soloed = engine_->soloed();
    // The QPointer is read again before each release, so the loop stops if the engine is destroyed
    // partway through.
    for (const QString& id : soloed) {
        if (!engine_) return;
        engine_->applySolo(false, id);
    }
}

TopBarButtonFace ConsoleTopBar::clearSoloButton() const {
    return {QString(),
            QStringLiteral("CLEAR SOLO"),
            yellowText(theme()),
            Qt::transparent,
            QStringLiteral("CLEAR SOLO"),
            QStringLiteral("Release every solo"),
            QStringLiteral("clear-solo"),
            focusRing(theme())};
}

// Missing defaults count as unlocked.
bool ConsoleTopBar::isLocked() const { return defaults_ && ConsoleLock::isLocked(*defaults_); }

TopBarButtonFace ConsoleTopBar::lockButton(bool compact) const {
    const Palette p = palette();
    const bool locked = isLocked();
    TopBarButtonFace face;
    face.symbol = locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open");
    // The compact form leaves text unset, so only the symbol is painted.
    if (!compact) face.text = locked ? QStringLiteral("LOCKED") : QStringLiteral("LOCK");
    face.color = locked ? p.brand : p.textSecondary;
    // A locked lock gets a brand-coloured tint at 15% opacity behind it; unlocked, it has no
    // background.
    face.background = locked ? withOpacity(p.brand, 0.15) : QColor(Qt::transparent);
    face.accessibilityLabel = locked ? QStringLiteral("Console lock: locked. Unlock the console")
                                     : QStringLiteral("Console lock: unlocked. Lock the console");
    face.help = locked ? QStringLiteral("Console locked: faders and buttons ignore the mouse (MUTE on MAIN still works)")
                       : QStringLiteral("Lock the console against accidental moves");
    face.objectName = QStringLiteral("console-lock");
    face.focusRing = focusRing(theme());
    return face;
}

void ConsoleTopBar::toggleLock() const {
    if (defaults_) ConsoleLock::toggle(*defaults_);
}

// An absent key counts as "shown", so a fresh install starts with the sidebar visible.
bool ConsoleTopBar::isSidebarHidden() const { return defaults_ && defaults_->boolOr(kSidebarHiddenKey, false); }

TopBarButtonFace ConsoleTopBar::sidebarToggle() const {
    const Palette p = palette();
    const bool hidden = isSidebarHidden();
    return {QStringLiteral("sidebar.left"),
            std::nullopt,
            hidden ? p.textSecondary : p.brand,
            Qt::transparent,
            hidden ? QStringLiteral("Show sidebar") : QStringLiteral("Hide sidebar"),
            hidden ? QStringLiteral("Show the sidebar") : QStringLiteral("Hide the sidebar"),
            QStringLiteral("sidebar-toggle"),
            focusRing(theme())};
}

void ConsoleTopBar::toggleSidebar() const {
    // Flips the stored value read just before; views bound to the same key follow through the
    // defaults.
    if (defaults_) defaults_->setBool(kSidebarHiddenKey, !isSidebarHidden());
}

TopBarButtonFace ConsoleTopBar::settingsButton() const {
    return {QStringLiteral("gearshape"),        std::nullopt,       palette().textSecondary,
            Qt::transparent,                    QStringLiteral("Settings"), QStringLiteral("Settings"),
            QStringLiteral("console-settings"), focusRing(theme())};
}

void ConsoleTopBar::openSettings() const {
    // The callback may be empty, in which case the button does nothing.
    if (onSettings_) onSettings_();
}

TopBarButtonFace ConsoleTopBar::moreMenuButton() const {
    return {QStringLiteral("ellipsis.circle"),
            std::nullopt,
            palette().textSecondary,
            Qt::transparent,
            QStringLiteral("More: meter source, theme"),
            QStringLiteral("Meter source and theme"),
            QStringLiteral("more-menu"),
            focusRing(theme())};
}

MenuModel ConsoleTopBar::moreMenu() const {
    // Every entry is checkable; checked marks the one that matches the stored value.
    auto choice = [](QString title, bool checked, std::function<void()> action) {
        MenuItem item = MenuItem::command(std::move(title), std::move(action));
        item.checkable = true;
        item.checked = checked;
        return item;
    };
    // With no stored value, "post" is treated as current, so METER POST is checked by default.
    const QString meter = defaults_ ? defaults_->stringOr(MeterSources::kDefaultsKey, QStringLiteral("post")) : QString();
    std::vector<MenuItem> meterItems;
    for (MeterSource source : {MeterSource::pre, MeterSource::post}) {
        const QString raw = MeterSources::rawValue(source);
        meterItems.push_back(choice(QStringLiteral("METER ") + MeterSources::label(source), meter == raw,
                                    [defaults = defaults_, raw] {
                                        if (defaults) defaults->setString(MeterSources::kDefaultsKey, raw);
                                    }));
    }
    // The theme key is read directly here rather than through the controller, using the Booth raw
    // value as the default.
    const QString stored = defaults_ ? defaults_->stringOr(QString::fromLatin1(ThemeController::kThemeKey),
                                                           rawValue(ThemeMode::Booth))
                                     : QString();
    std::vector<MenuItem> themeItems;
    // One entry per value of kAllThemes, in that order.
    for (ThemeMode mode : kAllThemes)
        themeItems.push_back(choice(displayName(mode), stored == rawValue(mode), [themes = themes_, mode] {
            if (themes) themes->choose(mode);
        }));
    // The menu has exactly two top-level entries, each a submenu.
    return {MenuItem::submenu(QStringLiteral("Meter source"), std::move(meterItems)),
            MenuItem::submenu(QStringLiteral("Theme"), std::move(themeItems))};
}

}  // namespace quellor
