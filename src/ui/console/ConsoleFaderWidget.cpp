/*
 * Connects FaderDrag and FaderGeometry to Qt's events and painting, and registers an accessibility
 * factory that presents the widget as a slider. Values only flow outward: mouse, keys, wheel and
 * assistive input all end in report, which calls onChange_, while state_ changes only in setState,
 * called by the owner with the value it accepted. pendingStep_ covers the time between a key or
 * wheel step and that answer, so successive steps build on each other. The geometry is rebuilt
 * from the widget's size on each use, and resizeEvent places the meter child from it.
 */
#include "ui/console/ConsoleFaderWidget.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "base/Level.h"
#include "ui/common/FaderKeys.h"
#include "ui/console/MeterBarWidget.h"
#include "ui/console/StripReadout.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/SoftShadow.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using F = ConsoleMetrics::Fader;

namespace {

// The fader as assistive technology sees it: one slider without children (its meter is none of
// its own), whose value is the level in percent as its readout shows it, and which a screen reader
// can set or step. An inactive strip's fader takes no input and says so.
class FaderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit FaderAccessible(ConsoleFaderWidget* fader) : QAccessibleWidget(fader, QAccessible::Slider) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Value: return fader()->accessibleValue();
        case QAccessible::Description: return fader()->accessibleDescription();
        default: return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Disabled follows the strip's isActive flag, not the widget's enabled state.
        s.disabled = !fader()->state().isActive;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Handing out the value interface is what lets a screen reader read and set currentValue.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QStringList actionNames() const override {
        return {increaseAction(), decreaseAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        // Both steps go to the owner's adjust callback, so nothing happens before setAccessibility
        // supplied one; every other action, such as focus, goes to the base class.
        if (name == increaseAction() || name == decreaseAction()) fader()->adjust(name == increaseAction());
        else QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return double(fader()->accessiblePercent()); }
    // Through setPercent, so an inactive fader or a value that is not a number changes nothing.
    void setCurrentValue(const QVariant& value) override { fader()->setPercent(value.toDouble()); }
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    ConsoleFaderWidget* fader() const { return static_cast<ConsoleFaderWidget*>(widget()); }
};

// Matches by class name and returns nullptr for every other object, which leaves it to the other
// factories and Qt's default.
QAccessibleInterface* faderAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(ConsoleFaderWidget::staticMetaObject.className()) && object->isWidgetType())
        return new FaderAccessible(static_cast<ConsoleFaderWidget*>(object));
    return nullptr;
}

}  // namespace

ConsoleFaderWidget::ConsoleFaderWidget(MeterRepaintClock& clock, ThemeController& themes, QWidget* parent)
    : QWidget(parent), themes_(themes), meter_(new MeterBarWidget(clock, themes, this)) {
    setObjectName(QStringLiteral("strip-fader"));
    setMinimumHeight(F::kMinimumHeight);
    setFocusPolicy(Qt::StrongFocus);
    // A function-local static is initialised once per process, so the factory is installed with
    // the first fader and not again for each later one.
    static const bool installed = [] {
        QAccessible::installFactory(faderAccessible);
        return true;
    }();
    (void)installed;
}

void ConsoleFaderWidget::setAccessibility(const QString& label, const QString& description,
                                          std::function<void(bool)> adjust) {
    setAccessibleName(label);
    setAccessibleDescription(description);
    adjust_ = std::move(adjust);
}

int ConsoleFaderWidget::accessiblePercent() const { return truncatedPercent(state_.value); }

QString ConsoleFaderWidget::accessibleValue() const { return faderAccessibilityValue(state_.value); }

void ConsoleFaderWidget::setPercent(double percent) {
    // A value that is not a number is dropped before clampLevel sees it; 50 becomes 0.5. Going
    // through stepTo lets a following key step continue from it.
    if (!state_.isActive || std::isnan(percent)) return;
    stepTo(clampLevel(float(percent / 100.0)));
}

void ConsoleFaderWidget::adjust(bool increment) const {
    if (adjust_) adjust_(increment);
}

// With two key presses before the owner answers, the second starts from the value the first asked
// for instead of the stale state_.value.
float ConsoleFaderWidget::stepBase() const { return pendingStep_.value_or(state_.value); }

void ConsoleFaderWidget::stepTo(float value) {
    pendingStep_ = value;
    report(value);
}

void ConsoleFaderWidget::setState(const State& state) {
    // The owner's value stands from now on; until it came, quick steps went on from the last one.
    pendingStep_.reset();
    // Everything shown is compared for the repaint, but the announcement below fires only when the
    // truncated percent moves, so a change inside one percent repaints silently.
    const bool flagsChanged = state.isActive != state_.isActive || state.isCued != state_.isCued;
    const bool changed = flagsChanged || state.value != state_.value || state.resetValue != state_.resetValue;
    const bool valueRead = truncatedPercent(state.value) != truncatedPercent(state_.value);
    state_ = state;
    // The meter's flags are pushed on every call, changed or not.
    meter_->setFlags(state.isActive, state.isCued);
    if (changed) update();
    if (valueRead && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, double(accessiblePercent()));
        QAccessible::updateAccessibility(&event);
    }
}

void ConsoleFaderWidget::setMeter(std::function<float()> level) { meter_->setLevel(std::move(level)); }

// Only the size is set; cap height and top inset keep FaderGeometry's defaults.
FaderGeometry ConsoleFaderWidget::geometry() const {
    FaderGeometry g;
    g.width = width();
    g.height = height();
    return g;
}

void ConsoleFaderWidget::resizeEvent(QResizeEvent*) {
    const FaderGeometry g = geometry();
    meter_->setGeometry(g.meterRect().toRect());
    meter_->setTravel(g.meterTravel());
}

void ConsoleFaderWidget::report(std::optional<float> value) {
    // Nothing reaches the owner when the drag reported nothing (cap grabbed, inactive fader) or no
    // callback is set.
    if (value && onChange_) onChange_(*value);
}

void ConsoleFaderWidget::dragTo(double y, Qt::KeyboardModifiers modifiers) {
    const bool wasDragging = drag_.isDragging();
    // The drag start from the last press is the position the fine anchor uses.
    report(drag_.changed(geometry(), state_.value, state_.isActive, y, dragStartY_, modifiers));
    if (drag_.isDragging() != wasDragging) update();  // the border shows the drag
}

void ConsoleFaderWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Recorded before pressed so every following move can pass it as the drag's start.
    dragStartY_ = event->position().y();
    const bool wasDragging = drag_.isDragging();
    report(drag_.pressed(geometry(), state_.value, state_.isActive, dragStartY_, event->modifiers()));
    if (drag_.isDragging() != wasDragging) update();  // the border shows the drag
}

void ConsoleFaderWidget::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only while the left button is held; others go to the base class.
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    dragTo(event->position().y(), event->modifiers());
}

void ConsoleFaderWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const bool wasDragging = drag_.isDragging();
    // ended runs on every left release; the repaint is needed only when the border showed a drag.
    drag_.ended();
    if (wasDragging) update();
}

void ConsoleFaderWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The second press of a double click presses like the first, then the reset follows.
    mousePressEvent(event);
    // An inactive fader or one without a reset value reports nothing more; after a press on the
    // track the owner hears the jump first, then the reset.
    report(FaderDrag::doubleClicked(state_.isActive, state_.resetValue));
}

void ConsoleFaderWidget::keyPressEvent(QKeyEvent* event) {
    // Combinations with Control, Alt or Meta are left to the base class so shortcuts pass through;
    // Shift alone still reaches FaderKeys.
    const std::optional<float> value = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)
                                           ? std::nullopt
                                           : FaderKeys::valueFor(event->key(), stepBase(), state_.isActive);
    if (!value) return QWidget::keyPressEvent(event);
    stepTo(*value);
    event->accept();
}

void ConsoleFaderWidget::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // The stronger axis counts, vertical on a tie: a delta of (30, −120) turns by −120, and a
    // purely horizontal swipe moves the fader too.
    const int turn = std::abs(delta.y()) >= std::abs(delta.x()) ? delta.y() : delta.x();
    const std::optional<float> value = FaderKeys::valueForWheel(turn, event->modifiers(), QApplication::wheelScrollLines(),
                                                                stepBase(), state_.isActive);
    // A fader that does not move leaves the wheel to what it stands in (the console scrolls).
    if (!value) return event->ignore();
    stepTo(*value);
    event->accept();
}


// Drawn back to front: panel, border, scale, groove, lit groove, cap shadow, body, outline, grips,
// indicator, focus ring; each later part overdraws the earlier ones.
void ConsoleFaderWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const FaderGeometry g = geometry();
    const FaderLook look = FaderLook::of(themes_.current(), state_.isActive, state_.isCued, drag_.isDragging());
    const float value = state_.value;
    const QRectF panel(0, 0, g.width, g.height);

    // Panel and border: square corners, the strip's readout and title block round it off.
    QLinearGradient panelFill(panel.topLeft(), panel.bottomLeft());
    panelFill.setColorAt(0, look.panelTop);
    panelFill.setColorAt(1, look.panelBottom);
    painter.fillRect(panel, panelFill);
    // The pen is centred on the path, so insetting by half its width keeps the whole stroke inside
    // the widget.
    const double inset = look.borderWidth / 2;
    painter.setPen(QPen(look.border, look.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(panel.adjusted(inset, inset, -inset, -inset));

    // Scale.
    painter.setPen(Qt::NoPen);
    for (const FaderGeometry::ScaleMark& mark : g.scaleMarks()) {
        painter.fillRect(mark.tick, look.tick);
        painter.fillRect(mark.softTick, look.softTick);
        const QFont labelFont = monoFont(mark.fontSize, QFont::DemiBold);
        const QFontMetricsF metrics(labelFont);
        painter.setFont(labelFont);
        painter.setPen(look.scaleLabel);
        // Anchored at the centre of the label's leading edge.
        const double baseline = mark.labelAnchor.y() + (metrics.ascent() - metrics.descent()) / 2;
        painter.drawText(QPointF(mark.labelAnchor.x(), baseline), mark.label);
        painter.setPen(Qt::NoPen);
    }

    // Groove and its lit part below the cap.
    const QRectF groove = g.grooveRect();
    painter.setBrush(look.grooveFill);
    painter.setPen(QPen(look.grooveStroke, F::kGrooveStrokeWidth));
    painter.drawRoundedRect(groove, F::kGrooveRadius, F::kGrooveRadius);
    painter.setPen(Qt::NoPen);
    const QRectF lit = g.litGrooveRect(value);
    if (lit.height() > 0) {
        QLinearGradient litFill(QPointF(lit.center().x(), lit.top()), QPointF(lit.center().x(), lit.bottom()));
        litFill.setColorAt(0, look.litTop);
        litFill.setColorAt(1, look.litBottom);
        painter.fillRect(lit, litFill);
    }

    // Cap: shadow, body, outline, grips and indicator.
    const QRectF cap = g.capRect(value);
    paintSoftShadow(painter, cap, F::kCapRadius, look.capShadow, F::kCapShadowRadius, F::kCapShadowDrop);
    QLinearGradient capFill(QPointF(cap.center().x(), cap.top()), QPointF(cap.center().x(), cap.bottom()));
    capFill.setColorAt(0, look.capTop);
    capFill.setColorAt(1, look.capBottom);
    painter.setBrush(capFill);
    painter.drawRoundedRect(cap, F::kCapRadius, F::kCapRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(look.capOutline, F::kCapOutlineWidth));
    painter.drawRoundedRect(cap, F::kCapRadius, F::kCapRadius);
    painter.setPen(Qt::NoPen);
    for (const QRectF& line : g.gripLines(value)) painter.fillRect(line, look.grip);
    painter.fillRect(g.indicatorRect(value), look.indicator);

    // The keyboard focus: a ring inside the border.
    if (showsFocusRing(*this)) {
        const double border = look.borderWidth;
        // Inset by the full border width so the ring sits inside the border instead of over it.
        paintFocusRing(painter, panel.adjusted(border, border, -border, -border), 0, focusRing(themes_.current()));
    }
}

}  // namespace quellor
