/*
 * Builds a strip's child widgets once and refills them from a StripModel. setStrip stores the
 * model, slot, compact flag and callbacks. refresh then derives the StripLook and pushes text,
 * buttons, badges, fader state and menu closures into the children, and relayout stacks them from
 * top to bottom. A change of the readout-unit setting or of the theme re-runs refresh. The menu
 * and keyboard closures capture a copy of the model, so they act on the model as it stood at the
 * last refresh.
 */
#include "ui/console/ConsoleStripWidget.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>

#include "base/UserDefaults.h"
#include "engine/MixerEngine.h"
#include "remote/MIDIMappingManager.h"
#include "ui/common/StripDragPayload.h"
#include "ui/console/ConsoleFaderWidget.h"
#include "ui/console/MIDIStatusBadgeWidget.h"
#include "ui/console/StripButtonAreaWidget.h"
#include "ui/console/StripButtonRowWidget.h"
#include "ui/console/StripButtons.h"
#include "ui/console/StripFadeMenu.h"
#include "ui/console/StripModelBuilder.h"
#include "ui/console/StripReadout.h"
#include "ui/console/StripReadoutWidget.h"
#include "ui/console/StripTitleBlockWidget.h"
#include "ui/style/ThemeController.h"

namespace quellor {

ConsoleStripWidget::ConsoleStripWidget(ConsoleStripEnvironment environment, QWidget* parent)
    : QWidget(parent), env_(std::move(environment)) {
    readout_ = new StripReadoutWidget(env_.themes, this);
    buttonArea_ = new StripButtonAreaWidget(env_.themes, this);
    // The row is a child of the button area, so its geometry is relative to the area, and it hides
    // together with the area in setPartsShown.
    buttons_ = new StripButtonRowWidget(env_.themes, buttonArea_);
    fader_ = new ConsoleFaderWidget(env_.clock, env_.themes, this);
    title_ = new StripTitleBlockWidget(env_.themes, this);
    // The badge is a child of the strip itself, so it can stand above the button area, kBadgeRise
    // over the CUE button.
    cueBadge_ = new MIDIStatusBadgeWidget(env_.themes, /*onDark*/ false, this);
    cueBadge_->setObjectName(QStringLiteral("strip-cue-midi-badge"));

    // The unit is one setting for every strip; each follows it.
    readout_->onClick = [defaults = &env_.defaults] { toggleReadoutUnit(*defaults); };
    connect(&env_.defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kReadoutDBKey)) refresh();
    });
    connect(&env_.themes, &ThemeController::themeChanged, this, [this] { refresh(); });
    // The strip starts as an empty slot with no slot index, so its children have content and
    // geometry before the first setStrip.
    setStrip(StripModelBuilder::emptySlotModel(), std::nullopt, false, {});
}

std::optional<QString> ConsoleStripWidget::dragPayload() const {
    if (!slot_) return std::nullopt;
    return StripDragPayload::forSlot(*slot_);
}

void ConsoleStripWidget::setStrip(StripModel model, std::optional<int> slot, bool compact, StripCallbacks callbacks) {
    model_ = std::move(model);
    slot_ = slot;
    compact_ = compact;
    callbacks_ = std::move(callbacks);
    refresh();
}

void ConsoleStripWidget::refresh() {
    const ThemeMode theme = env_.themes.current();
    look_ = stripLook(model_, theme, compact_);
    setAccessibleName(model_.name.isEmpty() ? QStringLiteral("Empty strip") : model_.name);

    // Faded as a whole while inactive: one layer, so the parts do not show through each other. An
    // empty slot's cell, which hides the parts, is no faded strip and paints at full strength.
    if (look_.opacity < 1 && partsShown_) {
        // An existing opacity effect is reused; setGraphicsEffect deletes whatever effect it
        // replaces.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(look_.opacity);
    } else if (graphicsEffect()) {
        // The effect is dropped at full opacity, or while the parts are hidden, so an empty cell
        // paints at full strength.
        setGraphicsEffect(nullptr);
    }

    std::optional<MIDIStatusBadge> faderBadge;
    if (model_.midiTarget) faderBadge = MIDIStatusBadge::of(env_.mappings, *model_.midiTarget);
    const bool showDB = readoutShowsDB(env_.defaults);
    const QString shown = readoutText(model_.volume, model_.isActive, showDB);
    readout_->set(shown, look_, faderBadge);
    readout_->setAccessibleName(readoutAccessibleName(model_.name, shown, showDB, model_.isActive, model_.isMuted));
    readout_->fadeMenu = [model = model_, fades = &env_.fades] { return fadeSection(model, *fades); };

    const std::vector<StripButton> faces = stripButtons(model_, theme);
    // Outside the Buttons look, the row is both hidden and emptied; the MAIN strip's anchor area
    // then shows nothing of its own.
    buttons_->setVisible(look_.buttonArea == StripLook::ButtonArea::Buttons);
    buttons_->setButtons(look_.buttonArea == StripLook::ButtonArea::Buttons ? faces : std::vector<StripButton>{});
    // All three buttons are named even when hidden, because focusChain returns them whether shown
    // or not.
    for (StripButton::Role role : {StripButton::Role::Cue, StripButton::Role::Solo, StripButton::Role::Mute}) {
        StripButtonWidget* button = buttons_->button(role);
        button->setAccessibleName(stripButtonAccessibilityLabel(model_.name, role));
    }
    // The badge stays default when no face carries a target or the row is not shown; if several
    // faces carry one, the last one wins.
    MIDIStatusBadge cueBadge;
    for (const StripButton& b : faces)
        if (b.badgeTarget && look_.buttonArea == StripLook::ButtonArea::Buttons)
            cueBadge = MIDIStatusBadge::of(env_.mappings, *b.badgeTarget);
    cueBadge_->setBadge(cueBadge);

    fader_->setState({model_.volume, model_.isActive, model_.isCued, model_.resetValue});
    fader_->setOnChange(model_.setVolume);
    fader_->setMeter(model_.meter);
    fader_->setAccessibility(faderAccessibilityLabel(model_.name, model_.isCued),
                             faderAccessibilityDescription(model_.name, model_.isCued),
                             [model = model_](bool increment) { adjustFader(model, increment); });

    title_->contextMenu = [model = model_, callbacks = callbacks_, fades = &env_.fades] {
        return titleBlockContextMenu(model, callbacks, *fades);
    };
    title_->routeMenu = [model = model_] { return quellor::routeMenu(model); };
    title_->set(StripTitleBlock::of(model_, compact_, theme), look_, model_.name, dragPayload());
    // The look can change the padding and readout height (compact or not), so the geometry is
    // redone on every refresh.
    relayout();
    update();
}

void ConsoleStripWidget::resizeEvent(QResizeEvent*) { relayout(); }

void ConsoleStripWidget::relayout() {
    // For a 120 × 400 strip with padding 4, a readout 22 high and a title 40 high: inner is (4, 4,
    // 112 × 392), the area spans y 26 to 49, the title top is 356, and the fader runs from y 50
    // with height 306.
    const int pad = int(look_.padding);
    const QRect inner = rect().adjusted(pad, pad, -pad, -pad);
    const int readoutHeight = int(look_.readoutHeight);
    readout_->setGeometry(inner.x(), inner.y(), inner.width(), readoutHeight);
    const QRect area(inner.x(), inner.y() + readoutHeight, inner.width(), ConsoleMetrics::Strip::kButtonAreaHeight);
    buttonArea_->setGeometry(area);
    buttons_->setGeometry(buttonArea_->rect());
    const int titleHeight = title_->preferredHeight();
    const int titleTop = inner.y() + inner.height() - titleHeight;
    title_->setGeometry(inner.x(), titleTop, inner.width(), titleHeight);
    // Clamped at zero, so a strip too short for its title gets an empty fader instead of a
    // negative height.
    fader_->setGeometry(inner.x(), area.bottom() + 1, inner.width(), std::max(0, titleTop - area.bottom() - 1));

    // The CUE badge stands over the CUE button, its top kBadgeRise above the button's, centred.
    if (StripButtonWidget* cue = buttons_->button(StripButton::Role::Cue); cue->isVisible() && cueBadge_->isVisible()) {
        const QRect button(cue->mapTo(this, QPoint(0, 0)), cue->size());
        const QSize hint = cueBadge_->sizeHint();
        // For a CUE button at x 10 and 22 wide, center().x() is 20; a badge 15 wide then starts at
        // 20 + 1 − 8 = 13 and spans 13 to 27, centred on 20.
        cueBadge_->setGeometry(button.center().x() + 1 - (hint.width() + 1) / 2,
                               button.top() - int(ConsoleMetrics::Button::kBadgeRise), hint.width(), hint.height());
        cueBadge_->raise();
    }
}

MenuModel ConsoleStripWidget::contextMenu() const {
    // A strip with no slot offers no menu, and contextMenuEvent then opens nothing.
    if (!slot_) return {};
    // An empty slot offers its sources; a filled one the strip's own menu.
    if (model_.targetID.isEmpty()) return env_.sourceMenu ? env_.sourceMenu(*slot_) : MenuModel{};
    return stripContextMenu(*slot_, model_, env_.engine, env_.mappings, env_.sourceMenu);
}

void ConsoleStripWidget::contextMenuEvent(QContextMenuEvent* event) {
    const MenuModel menu = contextMenu();
    if (!menu.empty()) execMenu(menu, this, event->globalPos(), menuOpening(*event));
    // The event is accepted even when no menu opens, so the right click does not reach the grid
    // behind the strip.
    event->accept();
}

std::vector<QWidget*> ConsoleStripWidget::focusChain() const {
    return {readout_,
            buttons_->button(StripButton::Role::Cue),
            buttons_->button(StripButton::Role::Solo),
            buttons_->button(StripButton::Role::Mute),
            fader_,
            title_};
}

void ConsoleStripWidget::setPartsShown(bool shown) {
    // refresh runs only on a change, because partsShown_ decides whether the opacity effect
    // applies.
    if (shown != partsShown_) {
        partsShown_ = shown;
        refresh();
    }
    for (QWidget* part : {static_cast<QWidget*>(readout_), static_cast<QWidget*>(buttonArea_), static_cast<QWidget*>(fader_),
                          static_cast<QWidget*>(title_)})
        part->setVisible(shown);
    // The CUE badge is not inside the button area, so hiding the parts has to hide it separately.
    if (!shown) cueBadge_->hide();
}

std::optional<QRect> ConsoleStripWidget::mainMuteAnchor() const {
    // Only the MainMuteAnchor look gives a rectangle. It is in strip coordinates, and
    // ConsolePaneWidget maps it into its own.
    if (look_.buttonArea != StripLook::ButtonArea::MainMuteAnchor) return std::nullopt;
    return buttonArea_->geometry();
}

}  // namespace quellor
