/*
 * Builds one outlined top-bar card holding a slide switch whose options come from a callback given
 * the user defaults and the current palette. The switch sits in a row after a leading margin wide
 * enough for the icon, which is painted rather than laid out. The card rebuilds the switch's
 * options whenever its own defaults key changes or the theme changes, so it tracks the store
 * whoever writes to it. Painting draws the frame, then the icon shapes in one path.
 */
#include "ui/settings/SettingCardWidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "base/UserDefaults.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using Card = SettingsMetrics::SettingCard;

// Members initialise in declaration order, and options_ precedes switch_, so options_ is already
// moved in when the initialiser calls it for the switch's first options.
SettingCardWidget::SettingCardWidget(UserDefaults& defaults, ThemeController& themes, const QString& key, SwitchOptions options,
                                     std::vector<SettingCardLook::IconShape> icon, QWidget* parent)
    : QWidget(parent),
      defaults_(defaults),
      themes_(themes),
      options_(std::move(options)),
      icon_(std::move(icon)),
      switch_(new SlideSwitchWidget(themes, options_(defaults, themes.palette()), this)) {
    auto* row = new QHBoxLayout(this);
    // The icon is painted in the leading margin; the switch follows it.
    const int leading = int(SettingCardLook::switchLeading(icon_));
    row->setContentsMargins(leading, 0, int(Card::kTrailing), 0);
    row->setSpacing(0);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    setFixedHeight(int(Card::kHeight));
    // The defaults signal names the changed key; only this card's key (captured by value) triggers
    // a rebuild.
    connect(&defaults, &UserDefaults::changed, this, [this, key](const QString& changed) {
        if (changed == key) follow();
    });
    // A theme change also rebuilds, since the options carry palette colours such as the lamp and
    // caption.
    connect(&themes, &ThemeController::themeChanged, this, &SettingCardWidget::follow);
}

// Re-runs the callback against the store and palette as they are now, hands the whole set to the
// switch, then repaints the card's own frame and icon.
void SettingCardWidget::follow() {
    switch_->setOptions(options_(defaults_, themes_.palette()));
    update();
}

QSize SettingCardWidget::sizeHint() const { return {QWidget::sizeHint().width(), int(Card::kHeight)}; }

void SettingCardWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Palette palette = themes_.palette();
    paintOutlinedFrame(painter, rect(), palette.hair, palette.elevated, Card::kCornerRadius);
    QPainterPath icon;
    const QPointF origin = SettingCardLook::iconOrigin(height());
    // All shapes go into one path, shifted to an origin derived from the card's height, and are
    // filled once in the secondary text colour.
    for (const auto& shape : icon_) icon.addRoundedRect(shape.rect.translated(origin), shape.radius, shape.radius);
    painter.fillPath(icon, palette.textSecondary);
}

}  // namespace quellor
