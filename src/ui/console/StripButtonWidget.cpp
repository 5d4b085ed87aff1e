#include "ui/console/StripButtonWidget.h"

#include <QPainter>

#include "ui/console/ConsoleMetrics.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using B = ConsoleMetrics::Button;

namespace {

QString roleName(StripButton::Role role) {
    switch (role) {
    case StripButton::Role::Cue: return QStringLiteral("cue");
    case StripButton::Role::Solo: return QStringLiteral("solo");
    case StripButton::Role::Mute: return QStringLiteral("mute");
    }
    return {};
}

}  // namespace

StripButtonWidget::StripButtonWidget(StripButton::Role role, ThemeController& themes, QWidget* parent)
    : QAbstractButton(parent), themes_(themes) {
    face_.role = role;
    setObjectName(QStringLiteral("strip-%1-button").arg(roleName(role)));
    setAccessibleName(roleName(role).toUpper());
    // Checkable, so that assistive technology reads whether it is lit; only the face sets it.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may rebuild the strip and with it this face.
        const std::function<void()> action = face_.action;
        if (action) action();
    });
}

void StripButtonWidget::setFace(StripButton face) {
    face_ = std::move(face);
    setToolTip(face_.help);
    setAccessibleDescription(face_.help);
    setChecked(face_.lit);
    update();
}

void StripButtonWidget::nextCheckState() {
    // A click runs the face's action; the button lights when the strip hands it the new face.
}

void StripButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeMode theme = themes_.current();
    painter.setPen(Qt::NoPen);
    painter.setBrush(face_.fill(theme));
    painter.drawRoundedRect(QRectF(rect()), B::kCornerRadius, B::kCornerRadius);
    const QColor content = face_.content(theme);
    if (!face_.symbol.isEmpty()) {
        // A symbol about as tall as the letters of the other faces.
        const QRectF box(QPointF(width() / 2.0 - B::kSymbolSize / 2, height() / 2.0 - B::kSymbolSize / 2),
                         QSizeF(B::kSymbolSize, B::kSymbolSize));
        paintSymbol(painter, box, face_.symbol, content);
    } else {
        painter.setPen(content);
        painter.setFont(monoFont(B::kFontSize, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, face_.text);
    }
    if (showsFocusRing(*this)) paintFocusRing(painter, rect(), B::kCornerRadius, focusRing(theme));
}

}  // namespace quellor
