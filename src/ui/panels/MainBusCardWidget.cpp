/*
 * Builds the MAIN card's widgets once and restyles them from a fresh MainBusCard model on every
 * rebuild. The model supplies the default output's symbol, name and check mark or a fallback name,
 * the MIDI badge, and whether the drop hint shows. rebuild runs from the constructor, from the
 * busCardRefresh callback and when the drop target changes. The card keeps only its widgets, the
 * target and the last model. A painted overlay, sized to the card on each resize, draws the drop
 * hint above the other children.
 */
#include "ui/panels/MainBusCardWidget.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "audio/SystemVolumeController.h"
#include "engine/MixerEngine.h"
#include "ui/style/StandardColors.h"
#include "ui/panels/BusCardParts.h"
#include "ui/panels/DropZoneBoard.h"
#include "ui/panels/LevelRowWidget.h"
#include "ui/panels/PaintedView.h"
#include "ui/panels/PanelMIDI.h"
#include "ui/panels/PanelMIDIBadgeWidget.h"
#include "ui/panels/PanelMetrics.h"
#include "ui/panels/PanelParts.h"
#include "ui/panels/SymbolView.h"
#include "ui/style/Fonts.h"
#include "ui/style/ThemeController.h"

namespace quellor {
namespace {

// Laid over the whole MAIN card while a dragged device is over it.
void paintDropHint(QPainter& painter, const QRectF& rect, const Palette& colors) {
    using Card = PanelMetrics::BusCard;
    // Tints the whole card with the brand colour at 12% opacity before the border and capsule are
    // drawn on top.
    fillRounded(painter, rect, Card::kRadius, withOpacity(colors.brand, 0.12));
    // The border's stroke lies inside the card.
    const double half = Card::kDropHintBorder / 2;
    QPainterPath border;
    border.addRoundedRect(rect.adjusted(half, half, -half, -half), Card::kRadius - half, Card::kRadius - half);
    painter.strokePath(border, QPen(colors.brand, Card::kDropHintBorder));
    const QFont font = systemFont(11, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // The capsule is the text plus padding on each side. For example, text 180 wide gives a
    // capsule 200 wide and the font height plus 10 high.
    const QSizeF capsule(metrics.horizontalAdvance(MainBusCard::kDropHint) + 2 * Card::kDropHintPaddingX,
                         metrics.height() + 2 * Card::kDropHintPaddingY);
    // Centres the capsule on the card.
    const QRectF pill(QPointF(rect.center().x() - capsule.width() / 2, rect.center().y() - capsule.height() / 2), capsule);
    QColor material = colors.panel;
    material.setAlphaF(0.85);
    // A corner radius of half the height gives the capsule fully round ends.
    fillRounded(painter, pill, pill.height() / 2, material);
    painter.setFont(font);
    painter.setPen(colors.brand);
    painter.drawText(pill, Qt::AlignCenter, MainBusCard::kDropHint);
}

}  // namespace

MainBusCardWidget::MainBusCardWidget(MixerEngine& engine, MIDIMappingManager& mappings, ThemeController& themes,
                                     DropZoneBoard* board, DeviceSymbolLookup symbol, QWidget* parent)
    : QWidget(parent), engine_(engine), mappings_(mappings), themes_(themes), symbol_(std::move(symbol)) {
    setObjectName(QStringLiteral("main-bus-card"));
    QVBoxLayout* layout = busCardLayout(this, OutputBus::Main, title_, badge_);
    using Card = PanelMetrics::BusCard;
    deviceSymbol_ = new SymbolView(QString(), Card::kSymbolSize, Card::kSymbolFrame);
    deviceName_ = panelLabel(QStringLiteral("main-device-name"), 12, QFont::DemiBold, nullptr);
    check_ = new SymbolView(QStringLiteral("checkmark"), Card::kCheckSize, Card::kCheckSize);
    deviceLine_ = busCardLine(this, {deviceSymbol_, deviceName_, check_}, 1);
    fallbackName_ = panelLabel(QStringLiteral("main-fallback-name"), 11, QFont::Normal, this);
    level_ = new LevelRowWidget(themes_, true, this);
    level_->setObjectName(QStringLiteral("main-level"));
    level_->setSliderName(QStringLiteral("MAIN volume"));
    // The level row follows the engine's system volume control.
    level_->setControl(&engine_.systemVolume());
    layout->addWidget(deviceLine_);
    layout->addWidget(fallbackName_);
    layout->addWidget(level_);
    hint_ = new PaintedView(QStringLiteral("main-drop-hint"), [this](QPainter& painter, const QRectF& rect) {
        paintDropHint(painter, rect, themes_.palette());
    }, this);
    // Mouse events pass through the overlay to the card and its children, so it never blocks
    // clicks or drags.
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay stays hidden until a model asks for the drop hint.
    hint_->hide();
    // With a board, the card registers as the MAIN bus's drop zone. Without one, no drop zone is
    // registered.
    if (board) board->putBus(this, OutputBus::Main);
    // The object returned by busCardRefresh is kept in refresh_, and rebuild is its callback.
    refresh_ = busCardRefresh(this, [this] { rebuild(); }, engine_, mappings_, themes_);
    // The first build fills every widget before the card is shown.
    rebuild();
}

void MainBusCardWidget::setBusTarget(std::optional<OutputBus> target) {
    // When the target is unchanged, nothing is rebuilt.
    if (target == busTarget_) return;
    busTarget_ = target;
    rebuild();
}

void MainBusCardWidget::rebuild() {
    // Each rebuild reads everything afresh from the engine and the mappings. The model's device
    // decides whether the device line or the fallback name shows.
    model_ = MainBusCard::of(engine_, mappings_, busTarget_, symbol_);
    const Palette colors = themes_.palette();
    setTextColor(*title_, colors.textPrimary);
    badge_->setBadge(model_.badge, themes_.current());
    // The device line and the fallback name are toggled from the same optional, so exactly one of
    // them is visible.
    deviceLine_->setVisible(model_.device.has_value());
    fallbackName_->setVisible(!model_.device);
    if (model_.device) {
        deviceSymbol_->setSymbol(model_.device->symbol);
        deviceSymbol_->setColor(colors.brand);
        deviceName_->setText(model_.device->name);
        setTextColor(*deviceName_, colors.textPrimary);
        check_->setColor(colors.brand);
    } else {
        fallbackName_->setText(model_.fallbackName);
        setTextColor(*fallbackName_, colors.textSecondary);
    }
    hint_->setVisible(model_.showsDropHint);
    // Raised on every rebuild so the overlay stays above the card's other children.
    hint_->raise();
    // Schedules a repaint of the card's own background through paintEvent.
    update();
}

MenuModel MainBusCardWidget::contextMenu() const { return busCardMenu(OutputBus::Main, mappings_); }

void MainBusCardWidget::paintEvent(QPaintEvent*) { paintBusCard(*this, themes_.palette()); }

// Keeps the hint overlay covering the whole card.
void MainBusCardWidget::resizeEvent(QResizeEvent*) { hint_->setGeometry(rect()); }

void MainBusCardWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The menu holds the MIDI learn entries for the MAIN level. Accepting the event keeps it from
    // reaching the parent.
    openPanelMenu(contextMenu(), this, *event);
    event->accept();
}

}  // namespace quellor
