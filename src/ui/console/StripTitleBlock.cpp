/*
 * Builds the values and menus of a strip's title block from its StripModel. StripTitleBlock::of
 * derives the colours, the labels and the screen reader's description. The menu builders turn the
 * model's route items, the palette and the group tags into MenuModels. Each menu action calls a
 * callback captured when the menu is built, and first checks that it is set. The context menu puts
 * together the rename entry and the colour and group submenus, then appends the fade section.
 */
#include "ui/console/StripTitleBlock.h"

#include "setups/StripPalette.h"
#include "ui/console/StripFadeMenu.h"
#include "ui/style/PaletteColor.h"

namespace quellor {

namespace {

const QString kCheckmark = QStringLiteral("checkmark");

QColor fromHSB(double hue, double saturation, double brightness) {
    // Always opaque, unlike palette entries, which carry their own alpha.
    return QColor::fromHsvF(float(hue), float(saturation), float(brightness), 1.0f);
}

}  // namespace

QColor stripBarColor(const std::optional<int>& colorIndex, const QString& name) {
    if (colorIndex) {
        const StripColor& c = StripPalette::color(*colorIndex);
        return QColor::fromHsvF(float(c.hue), float(c.saturation), float(c.brightness), float(c.alpha));
    }
    return paletteColor(name.isEmpty() ? QStringLiteral("-") : name);
}

StripTitleBlock StripTitleBlock::of(const StripModel& model, bool compact, ThemeMode theme) {
    // The tags' hues on the dark themes; on daylight's light panel the same hues, deeper, so that
    // the small letters read.
    const bool light = colorScheme(theme) == ColorScheme::Light;
    StripTitleBlock block;
    block.barColor = stripBarColor(model.colorIndex, model.name);
    // An unnamed strip still gets a bar colour, but the bar is drawn fully transparent.
    block.barOpacity = model.name.isEmpty() ? 0 : 1;
    block.name = model.name.toUpper();
    block.nameAccessibilityLabel = QStringLiteral("Strip name: ") + model.name;
    if (model.group) {
        block.groupTag = model.group;
        block.groupHelp = QStringLiteral("Group ") + *model.group + QStringLiteral(": these faders move together");
    }
    switch (model.kind) {
    // Sources get no kind tag, and kindColor stays a default QColor.
    case StripModel::Kind::Source: break;
    case StripModel::Kind::Input:
        block.kindTag = QStringLiteral("IN");
        block.kindAccessibilityLabel = QStringLiteral("Input strip");
        block.kindColor = light ? fromHSB(0.38, 0.8, 0.35) : fromHSB(0.38, 0.5, 0.8);
        break;
    case StripModel::Kind::Output:
        block.kindTag = QStringLiteral("OUT");
        block.kindAccessibilityLabel = QStringLiteral("Output strip");
        block.kindColor = light ? fromHSB(0.6, 0.7, 0.5) : fromHSB(0.6, 0.45, 0.88);
        break;
    }
    const QString menuKey = QStringLiteral("The menu key offers rename, colour, group and fades");
    // Without a route line Space opens the block's own menu.
    block.accessibleDescription = QStringLiteral("Space or the menu key offers rename, colour, group and fades");
    // A compact strip has no route line even when the model has route text, so it keeps the
    // description set above.
    if (!compact && model.routeText) {
        block.routeLabel = model.routeText;
        block.routeAccessibilityLabel = QStringLiteral("Output of ") + model.name + QStringLiteral(": ") + *model.routeText;
        block.accessibleDescription =
            block.routeAccessibilityLabel + QStringLiteral(". Space chooses the output. ") + menuKey;
    }
    // Example: Player routed to Speakers in group A reads "Output of Player: Speakers. Space
    // chooses the output. The menu key offers rename, colour, group and fades. Group A: these
    // faders move together".
    if (block.groupTag) block.accessibleDescription += QStringLiteral(". ") + block.groupHelp;
    return block;
}

MenuModel routeMenu(const StripModel& model) {
    MenuModel menu;
    for (const RouteItem& item : model.routeItems) {
        MenuItem entry = MenuItem::command(item.title, item.action);
        // Each entry carries the route item's id as its object name.
        entry.objectName = item.id;
        if (item.checked) entry.symbol = kCheckmark;
        menu.push_back(std::move(entry));
    }
    return menu;
}

MenuModel colourMenu(const std::function<void(std::optional<int>)>& onColor) {
    // The callback is captured by copy, so the menu stays usable after the caller's reference is
    // gone.
    MenuModel menu{MenuItem::command(QStringLiteral("Automatic"), [onColor] {
        if (onColor) onColor(std::nullopt);
    })};
    for (int k = 0; k < StripPalette::kCount; ++k) {
        // k is captured by value so that each entry passes its own index; the title counts from 1,
        // the index from 0.
        MenuItem entry = MenuItem::command(QStringLiteral("Colour %1").arg(k + 1), [onColor, k] {
            if (onColor) onColor(k);
        });
        entry.symbol = QStringLiteral("circle.fill");
        menu.push_back(std::move(entry));
    }
    return menu;
}

MenuModel groupMenu(const std::optional<QString>& group, const std::function<void(std::optional<QString>)>& onGroup) {
    MenuModel menu{MenuItem::command(QStringLiteral("None"), [onGroup] {
        if (onGroup) onGroup(std::nullopt);
    })};
    for (const QString& tag : StripTitleBlock::kGroupTags) {
        MenuItem entry = MenuItem::command(QStringLiteral("Group ") + tag, [onGroup, tag] {
            if (onGroup) onGroup(tag);
        });
        // The comparison is false when there is no group, and a stored tag outside kGroupTags
        // checks no entry.
        if (group == tag) entry.symbol = kCheckmark;
        menu.push_back(std::move(entry));
    }
    return menu;
}

MenuModel titleBlockContextMenu(const StripModel& model, const StripCallbacks& callbacks, ConsoleFades& fades) {
    // onRename is copied into the action, like the other callbacks.
    MenuModel menu{MenuItem::command(QStringLiteral("Rename…"), [onRename = callbacks.onRename] {
                       if (onRename) onRename();
                   }),
                   MenuItem::submenu(QStringLiteral("Colour"), colourMenu(callbacks.onColor)),
                   MenuItem::submenu(QStringLiteral("Group"), groupMenu(model.group, callbacks.onGroup))};
    // The fade section opens with its own divider.
    for (MenuItem& item : fadeSection(model, fades)) menu.push_back(std::move(item));
    return menu;
}

}  // namespace quellor
