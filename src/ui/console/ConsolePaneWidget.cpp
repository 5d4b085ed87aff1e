/*
 * Lays the strip grid over the whole pane and keeps the MAIN mute button placed over the band that
 * the MAIN strip's button area leaves free. The constructor re-runs the placement when the grid
 * places its cells and when it scrolls vertically, and a resize re-runs it once the grid has taken
 * the new size. The placement maps the strip's anchor into pane coordinates and hands it, with the
 * viewport's visible rectangle, to mainMuteRect. The button shows only when that returns a
 * rectangle. Theme changes only repaint the backdrop.
 */
#include "ui/console/ConsolePaneWidget.h"

#include <QPainter>
#include <QScrollBar>

#include "engine/MixerEngine.h"
#include "ui/common/StoredStripCount.h"
#include "ui/console/ConsoleFaderWidget.h"
#include "ui/console/ConsoleMetrics.h"
#include "ui/console/ConsoleStripWidget.h"
#include "ui/console/ConsoleView.h"
#include "ui/console/StripReadoutWidget.h"
#include "ui/style/ThemeController.h"

namespace quellor {

ConsolePaneWidget::ConsolePaneWidget(MixerEngine& engine, MIDIMappingManager* mappings, UserDefaults& defaults,
                                     ThemeController& themes, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      defaults_(defaults),
      themes_(themes),
      view_(new ConsoleView(engine, mappings, defaults, themes, this)),
      mainMute_(new MainMuteWidget(engine, themes, this)) {
    setObjectName(QStringLiteral("console-pane"));
    // The button stays hidden until a placement finds a band; from then on placeMainMute alone
    // sets its visibility.
    mainMute_->hide();
    connect(view_, &ConsoleView::cellsPlaced, this, &ConsolePaneWidget::placeMainMute);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ConsolePaneWidget::placeMainMute);
    connect(&themes_, &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void ConsolePaneWidget::resizeEvent(QResizeEvent*) {
    // The grid takes its new geometry first, so the strip positions that placeMainMute reads are
    // already current.
    view_->setGeometry(rect());
    placeMainMute();
}

void ConsolePaneWidget::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themes_.palette().void_); }

void ConsolePaneWidget::placeMainMute() {
    // The band stays empty when no slot carries MAIN, that slot has no strip widget, or the
    // strip's look gives no anchor; each of these hides the button.
    std::optional<QRectF> band;
    if (const auto slot = mainMuteSlot(engine_.consoleSlots(), storedStripCount(defaults_)))
        if (ConsoleStripWidget* strip = view_->strip(*slot))
            if (const auto anchor = strip->mainMuteAnchor()) {
                // The anchor is in the strip's coordinates, and the button is a child of the pane,
                // not of the grid, so the band is mapped into pane space.
                band = QRectF(QPointF(strip->mapTo(this, anchor->topLeft())), QSizeF(anchor->size()));
                // Tab reaches the mute where the other strips have their buttons.
                QWidget::setTabOrder(strip->readout(), mainMute_);
                QWidget::setTabOrder(mainMute_, strip->fader());
            }
    const QWidget* viewport = view_->viewport();
    // The viewport in pane coordinates, so that mainMuteRect can leave out a band that has been
    // scrolled out of view.
    const QRectF visible(QPointF(viewport->mapTo(this, QPoint(0, 0))), QSizeF(viewport->size()));
    const auto rect = mainMuteRect(band, visible);
    mainMute_->setVisible(rect.has_value());
    if (!rect) return;
    mainMute_->setGeometry(rect->toRect());
    // The grid is a sibling created before the button, so raising keeps the button above it.
    mainMute_->raise();
}

}  // namespace quellor
