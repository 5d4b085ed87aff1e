/*
 * Paints the two-position switch and turns clicks into requests to its owner. Three Part buttons
 * with no face of their own lie over the left option, the track and the right option; each click
 * goes through request() to options_.set, and the widget itself paints every part at the
 * rectangles geometry() measures from the fonts, shifted by kGlowRoom. The shown position lives in
 * options_.isRight and changes only in setRight(), which runs slide_ from the knob's current place
 * to 0 or 1; each animation step stores knobPosition_ and repaints. Part also describes each piece
 * to a screen reader through AccessibleControl.
 */
#include "ui/settings/SlideSwitchWidget.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "ui/style/AccessibleControl.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/SoftShadow.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using L = SettingsMetrics::SlideSwitch;

namespace {

// geometry() measures with this font and paintEvent draws with it, so the measured and drawn
// caption widths agree.
QFont captionFont() {
    QFont font = monoFont(L::kCaptionFontSize, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, L::kCaptionTracking);
    return font;
}

// Shared in the same way by geometry() and paintOption(); a change here moves the option
// rectangles and the parts laid over them.
QFont optionFont() {
    QFont font = monoFont(L::kOptionFontSize, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, L::kOptionTracking);
    return font;
}

}  // namespace

// A clickable part without a face of its own: the switch widget paints every part, the switch's
// keyboard focus included. An option part is one radio button of the choice to a screen reader,
// checked while its side is the chosen one; the switch part is a button.
class SlideSwitchWidget::Part : public QAbstractButton, public AccessibleControl {
public:
    // `side`: the option's position (false: left, true: right); none for the switch itself.
    Part(SlideSwitchWidget* owner, std::optional<bool> side) : QAbstractButton(owner), owner_(owner), side_(side) {
        // Before anything that tells assistive technology of a change, which makes Qt build the
        // interface of this widget for good.
        installAccessibleControls();
    }

    // side_ is empty only for the switch part, so the two options read as radio buttons and the
    // switch reads as a plain button.
    QAccessible::Role accessibleRole() const override {
        return side_ ? QAccessible::RadioButton : QAccessible::Button;
    }
    // Only the options are checkable. side_ is false or true and isRight() is a single bool, so
    // exactly one option reads as checked at any time.
    void addAccessibleStates(QAccessible::State& state) const override {
        if (!side_) return;
        state.checkable = true;
        state.checked = owner_->isRight() == *side_;
    }
    QStringList accessibleActions() const override { return {QAccessibleActionInterface::pressAction()}; }
    // click() emits clicked, so a screen reader's press takes the same request() path as a mouse
    // click.
    void doAccessibleAction(const QString& name) override {
        if (name == QAccessibleActionInterface::pressAction()) click();
    }

protected:
    // Left empty on purpose: the owner paints the parts, and painting anything here would draw
    // over its work.
    void paintEvent(QPaintEvent*) override {}
    // paintSwitch() draws the switch's focus ring, so a change of focus must repaint the owner,
    // not this part.
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        parentWidget()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractButton::focusOutEvent(event);
        parentWidget()->update();
    }

private:
    // Held with its full type so that addAccessibleStates can read isRight(); the parts are the
    // owner's child widgets and go with it.
    SlideSwitchWidget* owner_;
    std::optional<bool> side_;
};

// The knob starts at the resting end for the initial position, with no slide.
SlideSwitchWidget::SlideSwitchWidget(ThemeController& themes, Options options, QWidget* parent)
    : QWidget(parent),
      themes_(themes),
      options_(std::move(options)),
      left_(new Part(this, false)),
      switch_(new Part(this, std::nullopt)),
      right_(new Part(this, true)),
      knobPosition_(options_.isRight ? 1 : 0) {
    nameOptions();
    // The keys reach the switch itself (Space moves it); the options are the mouse's.
    left_->setFocusPolicy(Qt::NoFocus);
    right_->setFocusPolicy(Qt::NoFocus);
    // The identifier, label and help go on the switch part, the one that takes keyboard focus, not
    // on the widget as a whole.
    switch_->setObjectName(options_.identifier);
    switch_->setAccessibleName(options_.label);
    switch_->setToolTip(options_.help);
    // request() does nothing while options_.set is empty, so these clicks then change nothing.
    connect(left_, &QAbstractButton::clicked, this, [this] { request(SlideSwitchPart::LeftOption); });
    connect(switch_, &QAbstractButton::clicked, this, [this] { request(SlideSwitchPart::Switch); });
    connect(right_, &QAbstractButton::clicked, this, [this] { request(SlideSwitchPart::RightOption); });

    // Close to a spring of 0.22 s that settles with a slight overshoot.
    slide_.setDuration(220);
    // OutBack overshoots its end value, so knobPosition_ briefly passes 1 (or drops below 0) and
    // knobRect() is handed values outside 0 to 1.
    slide_.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        knobPosition_ = v.toDouble();
        update();
    });
    // look() reads the theme at paint time, so a repaint is all a theme change needs.
    connect(&themes_, &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));

    // The parts are placed once. This holds because setOptions() never changes the texts or
    // caption the geometry is measured from. The kGlowRoom shift matches the translate in
    // paintEvent.
    const SlideSwitchGeometry g = geometry();
    left_->setGeometry(g.leftOption.translated(kGlowRoom, kGlowRoom).toAlignedRect());
    switch_->setGeometry(g.track.translated(kGlowRoom, kGlowRoom).toAlignedRect());
    right_->setGeometry(g.rightOption.translated(kGlowRoom, kGlowRoom).toAlignedRect());
    setFixedSize(sizeHint());
}

// An empty leftName or rightName falls back to the option's text, so leftName "16 strips" beside
// the text "16" is read as "16 strips".
void SlideSwitchWidget::nameOptions() {
    left_->setAccessibleName(options_.leftName.isEmpty() ? options_.left : options_.leftName);
    right_->setAccessibleName(options_.rightName.isEmpty() ? options_.right : options_.rightName);
}

void SlideSwitchWidget::setRight(bool isRight) {
    // An unchanged position returns early: no announcement and no slide, even when an option that
    // is already chosen is clicked.
    if (isRight == options_.isRight) return;
    options_.isRight = isRight;
    // A screen reader hears which option is chosen now.
    QAccessible::State checked;
    checked.checked = true;
    // Both options flip together, one becoming checked and the other unchecked, so both are
    // announced.
    for (QAbstractButton* option : {left_, right_}) {
        QAccessibleStateChangeEvent event(option, checked);
        QAccessible::updateAccessibility(&event);
    }
    // Restarting from knobPosition_ rather than the old end lets a reversal mid-slide turn back
    // from where the knob stands; at 0.6 on its way to 1, it slides from 0.6 back to 0.
    slide_.stop();
    slide_.setStartValue(knobPosition_);
    slide_.setEndValue(isRight ? 1.0 : 0.0);
    slide_.start();
    update();  // lamps and texts change at once
}

void SlideSwitchWidget::setOptions(Options options) {
    // The new position is kept aside and options_ is given the old one, so setRight() sees the
    // difference and slides and announces. Assigning it directly would make setRight() return
    // early.
    const bool isRight = options.isRight;
    options.isRight = options_.isRight;
    options.left = options_.left;
    options.right = options_.right;
    options.caption = options_.caption;
    options.leftName = options_.leftName;
    options.rightName = options_.rightName;
    options_ = std::move(options);
    switch_->setObjectName(options_.identifier);
    switch_->setAccessibleName(options_.label);
    switch_->setToolTip(options_.help);
    setRight(isRight);
    // This still repaints when setRight() returned early, because the caption colour and lamp
    // colour may have changed.
    update();
}

// The position asked for is worked out from the current one. Nothing moves here; the owner must
// call setRight() to move the switch.
void SlideSwitchWidget::request(SlideSwitchPart part) {
    if (options_.set) options_.set(requestedPosition(part, options_.isRight));
}

// Recomputed on every call, paintEvent included. A missing caption gives no width, so the geometry
// has no caption rectangle.
SlideSwitchGeometry SlideSwitchWidget::geometry() const {
    const QFontMetricsF option(optionFont());
    std::optional<double> caption;
    if (options_.caption) caption = QFontMetricsF(captionFont()).horizontalAdvance(*options_.caption);
    return SlideSwitchGeometry::of(caption, option.horizontalAdvance(options_.left), option.horizontalAdvance(options_.right),
                                   option.height());
}

SlideSwitchLook SlideSwitchWidget::look() const {
    // options_.rightLamp is handed over as the lamp colour whichever side is lit.
    return SlideSwitchLook::of(options_.isRight, options_.rightLamp, themes_.current());
}

QSize SlideSwitchWidget::sizeHint() const {
    const SlideSwitchGeometry g = geometry();
    // The glow room is added on both sides of each axis, and kWidthSlack on the width only;
    // toSize() rounds the result.
    return QSizeF(g.width + 2 * kGlowRoom + L::kWidthSlack, g.height + 2 * kGlowRoom).toSize();
}

void SlideSwitchWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same kGlowRoom shift the constructor gave the parts, so each drawn piece lies under the
    // part that takes its clicks.
    painter.translate(kGlowRoom, kGlowRoom);
    const SlideSwitchGeometry g = geometry();
    const SlideSwitchLook l = look();
    if (g.caption) {
        painter.setFont(captionFont());
        painter.setPen(options_.captionColor);
        painter.drawText(*g.caption, Qt::AlignLeft | Qt::AlignVCenter, *options_.caption);
    }
    paintOption(painter, g.leftOption, options_.left, l.left);
    paintSwitch(painter, g.track);
    paintOption(painter, g.rightOption, options_.right, l.right);
}

void SlideSwitchWidget::paintOption(QPainter& painter, const QRectF& rect, const QString& text,
                                    const SlideSwitchLook::Option& option) {
    // The lamp is a d-by-d circle at the option's left edge, centred vertically in the row.
    const double d = L::kLampSize;
    const QRectF lamp(rect.left(), rect.center().y() - d / 2, d, d);
    if (option.glow.alpha() > 0) {
        // The glow holds its colour out to the lamp's edge, then fades over kLampGlowRadius. With
        // d = 8 and a glow radius of 6, r = 10 and the solid stop sits at 0.4.
        const double r = d / 2 + L::kLampGlowRadius;
        QRadialGradient glow(lamp.center(), r);
        glow.setColorAt(d / 2 / r, option.glow);
        glow.setColorAt(1, Qt::transparent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(lamp.center(), r, r);
    }
    // The lamp is drawn after the glow so it covers the glow's solid centre.
    painter.setPen(Qt::NoPen);
    painter.setBrush(option.lamp);
    painter.drawEllipse(lamp);
    painter.setFont(optionFont());
    painter.setPen(option.text);
    // The text starts after the lamp and kOptionSpacing.
    painter.drawText(rect.adjusted(d + L::kOptionSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void SlideSwitchWidget::paintSwitch(QPainter& painter, const QRectF& track) {
    const SlideSwitchLook l = look();
    painter.save();
    // Moving to the track's corner puts the drawing in track coordinates, the ones knobRect()
    // works in; restore() below undoes it.
    painter.translate(track.topLeft());
    const QRectF local(0, 0, track.width(), track.height());
    painter.setPen(QPen(l.trackStroke, L::kTrackStrokeWidth));
    painter.setBrush(l.track);
    // Half the stroke width is inset so the whole stroke stays inside the track rectangle.
    const double inset = L::kTrackStrokeWidth / 2;
    painter.drawRoundedRect(local.adjusted(inset, inset, -inset, -inset), L::kTrackRadius, L::kTrackRadius);
    if (showsFocusRing(*switch_)) paintFocusRing(painter, local, L::kTrackRadius, focusRing(themes_.current()));

    const QRectF knob = SlideSwitchLook::knobRect(knobPosition_);
    painter.setPen(Qt::NoPen);
    // The shadow goes first so the knob body covers its inner part.
    paintSoftShadow(painter, knob, L::kKnobRadius, l.knobShadow, L::kKnobShadowBlur, L::kKnobShadowDrop);
    QLinearGradient body(knob.topLeft(), knob.bottomLeft());
    body.setColorAt(0, l.knobTop);
    body.setColorAt(1, l.knobBottom);
    painter.setBrush(body);
    painter.drawRoundedRect(knob, L::kKnobRadius, L::kKnobRadius);
    painter.setBrush(l.grip);
    // The grip lines are drawn last, over the knob's gradient.
    for (const QRectF& line : SlideSwitchLook::gripLines(knob)) painter.drawRect(line);
    painter.restore();
}

}  // namespace quellor
