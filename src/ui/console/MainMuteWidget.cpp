/*
 * Paints and drives the main mute button. refresh rebuilds the MainMuteFace from the engine's
 * panic state and the current theme whenever either signals a change, and updates the tooltip and
 * accessible name. A click passes to the face, which toggles the engine's panic. paintEvent draws
 * the fill, the border when it has any opacity, the fixed label and, while keyboard focus shows, a
 * focus ring.
 */
#include "ui/console/MainMuteWidget.h"

#include <QPainter>
#include <QPainterPath>

#include "engine/MixerEngine.h"
#include "ui/console/ConsoleMetrics.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/ThemeController.h"

namespace quellor {

MainMuteWidget::MainMuteWidget(MixerEngine& engine, ThemeController& themes, QWidget* parent)
    : QAbstractButton(parent), engine_(engine), themes_(themes) {
    setObjectName(MainMuteFace::kObjectName);
    setFocusPolicy(Qt::StrongFocus);
    connect(&engine_, &MixerEngine::isPanickedChanged, this, &MainMuteWidget::refresh);
    connect(&themes_, &ThemeController::themeChanged, this, &MainMuteWidget::refresh);
    // The click acts on the stored face, so it toggles from the panic state last refreshed.
    connect(this, &QAbstractButton::clicked, this, [this] { face_.click(engine_); });
    refresh();
}

void MainMuteWidget::refresh() {
    face_ = MainMuteFace::of(engine_.isPanicked(), themes_.current());
    setToolTip(face_.help);
    setAccessibleName(face_.accessibilityLabel);
    update();
}

// A zero-width button takes no clicks, which happens when the strip's band is narrower than the
// side insets.
bool MainMuteWidget::hitButton(const QPoint& pos) const { return width() > 0 && rect().contains(pos); }

void MainMuteWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    using M = ConsoleMetrics::MainMute;
    const double r = M::kCornerRadius;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), r, r);
    painter.fillPath(path, face_.fill);
    if (face_.border.alpha() > 0) {
        // The line is centred on the edge; half of it falls inside the widget.
        QPainterPath inner;
        const double half = M::kBorderWidth / 2;
        // With the radius reduced by the same half width, the stroke's outer edge meets the fill's
        // rounded edge.
        inner.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), r - half, r - half);
        painter.setPen(QPen(face_.border, M::kBorderWidth));
        painter.drawPath(inner);
    }
    painter.setFont(monoFont(M::kFontSize, QFont::Bold));
    painter.setPen(face_.text);
    painter.drawText(rect(), Qt::AlignCenter, MainMuteFace::kText);
    if (showsFocusRing(*this)) paintFocusRing(painter, rect(), r, focusRing(themes_.current()));
}

}  // namespace quellor
