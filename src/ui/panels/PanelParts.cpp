/*
 * Shared panel helpers, kept as stateless free functions: labels in the system font, one text
 * colour for labels and buttons, rounded fills and a context menu that opens only when it has
 * items.
 */
#include "ui/panels/PanelParts.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "ui/style/Fonts.h"

namespace quellor {

QLabel* panelLabel(const QString& objectName, int pointSize, int weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFont(systemFont(pointSize, QFont::Weight(weight)));
    // Plain text, so a name containing markup characters is shown as typed and not read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    // Both roles are set because the same helper colours labels (WindowText) and tool and push
    // buttons (ButtonText).
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget.setPalette(palette);
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

void openPanelMenu(const MenuModel& model, QWidget* over, const QContextMenuEvent& event) {
    // An empty model stops here, so no empty popup appears.
    if (!model.empty()) execMenu(model, over, event.globalPos(), menuOpening(event));
}

}  // namespace quellor
