/*
 * Turns ConsoleTopBar's layout into placed widgets. The constructor builds the lock, CLEAR SOLO,
 * more, sidebar and settings buttons, each painting a face pulled from the model, plus the theme
 * switch, and wires their clicks to the model's actions. Changes to the watched default keys, the
 * engine's solo set and the theme call refresh, which re-reads the faces and calls place; resizes
 * call place as well. place measures the items, picks the row for the current width, shares the
 * spare width among flexible spaces, positions each item's widget, hides the rest and chains the
 * tab order. paintEvent then draws at the rectangles place recorded.
 */
#include "ui/console/ConsoleTopBarWidget.h"

#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/UserDefaults.h"
#include "engine/MeterSource.h"
#include "engine/MixerEngine.h"
#include "ui/console/ConsoleLock.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/MenuModel.h"
#include "ui/style/ThemeController.h"
#include "ui/style/ThemeSwitchWidget.h"

namespace quellor {

using Kind = ConsoleTopBar::Item::Kind;
using Row = ConsoleTopBar::Row;

using T = ConsoleMetrics::TopBar;

namespace {

// Rows C and D show the lock in its compact, icon-only form with the narrower padding.
bool isCompact(Row row) { return row == Row::C || row == Row::D; }

}  // namespace

ConsoleTopBarWidget::ConsoleTopBarWidget(MixerEngine& engine, UserDefaults& defaults, ThemeController& themes,
                                         std::function<void()> onSettings, QWidget* parent)
    : QWidget(parent), model_(engine, defaults, themes, std::move(onSettings)), themes_(themes) {
    setObjectName(QStringLiteral("console-top-bar"));
    // The face lambda reads row_ each time it runs, so the lock's form follows the row chosen by
    // the latest place.
    lock_ = new TopBarButtonWidget(TopBarButtonWidget::Shape::Pill, T::kLockSymbolSize, T::kLockTracking,
                                   [this] { return model_.lockButton(isCompact(row_)); }, this);
    clearSolo_ = new TopBarButtonWidget(TopBarButtonWidget::Shape::Text, 0, T::kLockTracking, [this] { return model_.clearSoloButton(); },
                                        this);
    more_ = new TopBarButtonWidget(TopBarButtonWidget::Shape::Glyph, T::kGlyphSymbolSize, 0, [this] { return model_.moreMenuButton(); },
                                   this);
    sidebar_ = new TopBarButtonWidget(TopBarButtonWidget::Shape::Glyph, T::kGlyphSymbolSize, 0,
                                      [this] { return model_.sidebarToggle(); }, this);
    settings_ = new TopBarButtonWidget(TopBarButtonWidget::Shape::Glyph, T::kGlyphSymbolSize, 0,
                                       [this] { return model_.settingsButton(); }, this);
    themeSwitch_ = new ThemeSwitchWidget(themes, this);

    auto* menu = new QMenu(more_);
    // The menu is bound to a function that produces the model, not to a fixed model, so it
    // reflects current settings whenever it is built.
    bindMenu(*menu, [this] { return model_.moreMenu(); });
    more_->setMenu(menu);
    // InstantPopup opens the menu on press instead of acting as a button; that is why no clicked
    // handler is wired for more_.
    more_->setPopupMode(QToolButton::InstantPopup);

    connect(lock_, &QToolButton::clicked, this, [this] { model_.toggleLock(); });
    connect(clearSolo_, &QToolButton::clicked, this, [this] { model_.clearSolo(); });
    connect(sidebar_, &QToolButton::clicked, this, [this] { model_.toggleSidebar(); });
    connect(settings_, &QToolButton::clicked, this, [this] { model_.openSettings(); });

    // These are exactly the keys the model's faces and menu read; changes to any other key are
    // ignored.
    const QStringList keys{ConsoleLock::kDefaultsKey, ConsoleTopBar::kSidebarHiddenKey, MeterSources::kDefaultsKey,
                           QString::fromLatin1(ThemeController::kThemeKey)};
    connect(&defaults, &UserDefaults::changed, this, [this, keys](const QString& key) {
        if (keys.contains(key)) refresh();
    });
    // The solo set decides whether CLEAR SOLO is in the row, so a change can alter both the layout
    // and the row chosen.
    connect(&engine, &MixerEngine::soloedChanged, this, &ConsoleTopBarWidget::refresh);
    connect(&themes_, &ThemeController::themeChanged, this, &ConsoleTopBarWidget::refresh);
    // Truncated to int: the bar's height plus the hair line painted beneath it.
    setMinimumHeight(int(T::kHeight + T::kLineWidth));
    refresh();
}

namespace {

// Takes `card` over into `slot`, in place of the widget that stood there.
void adopt(QWidget* bar, QPointer<QWidget>& slot, QWidget* card) {
    // The bar becomes the card's parent, so Qt deletes it with the bar.
    if (card) card->setParent(bar);
    // The previous widget is deleted unless it is the one being handed in again; passing null
    // clears the slot, and delete on a null pointer does nothing.
    if (slot != card) delete slot.data();
    slot = card;
}

}  // namespace

void ConsoleTopBarWidget::setCards(QWidget* stripCountCard, QWidget* meterCard) {
    adopt(this, stripCountCard_, stripCountCard);
    adopt(this, meterCard_, meterCard);
    // Card widths feed the ideal widths, so the row is chosen again.
    place();
}

void ConsoleTopBarWidget::setRecordingCards(QWidget* recCard, QWidget* recCardCompact, QWidget* mainRecordingCard) {
    adopt(this, recCard_, recCard);
    adopt(this, recCardCompact_, recCardCompact);
    adopt(this, mainRecordingCard_, mainRecordingCard);
    // The presence of recCard_ alone decides whether rows include the recording items.
    place();
}

QSize ConsoleTopBarWidget::sizeHint() const {
    const auto widths = measure();
    // Row A is the widest layout, so the hint is the width at which the full row fits, padding
    // included and rounded up to whole pixels.
    const double width = ConsoleTopBar::idealWidth(ConsoleTopBar::rowLayout(Row::A, model_.showsClearSolo(), recCard_ != nullptr),
                                                   widths) +
                         2 * T::kHorizontalPadding;
    return {int(std::ceil(width)), int(T::kHeight + T::kLineWidth)};
}

QFont ConsoleTopBarWidget::titleFont() const { return TopBarButtonWidget::barFont(T::kTitleTracking); }

void ConsoleTopBarWidget::refresh() {
    // The lock's form depends on the row, and the row on the lock's width: take the faces, choose
    // the row, then take the lock's face again in the form that row shows.
    for (TopBarButtonWidget* button : {lock_, clearSolo_, more_, sidebar_, settings_}) button->refresh();
    place();
    lock_->refresh();
    update();
}

ConsoleTopBar::ItemWidths ConsoleTopBarWidget::measure() const {
    ConsoleTopBar::ItemWidths widths;
    // The title is measured in the same font paintEvent uses, so the painted text matches the
    // space reserved for it.
    widths.title = QFontMetricsF(titleFont()).horizontalAdvance(ConsoleTopBar::kTitle);
    widths.stripCountCard = stripCountCard_ ? stripCountCard_->sizeHint().width() : 0;
    widths.meterCard = meterCard_ ? meterCard_->sizeHint().width() : 0;
    widths.recCard = recCard_ ? recCard_->sizeHint().width() : 0;
    widths.recCardCompact = recCardCompact_ ? recCardCompact_->sizeHint().width() : 0;
    widths.mainRecordingCard = mainRecordingCard_ ? mainRecordingCard_->sizeHint().width() : 0;
    const QFontMetricsF lockText(TopBarButtonWidget::barFont(T::kLockTracking));
    // The full lock at its wider text, so the row does not flip when the lock is switched.
    const double text = std::max(lockText.horizontalAdvance(QStringLiteral("LOCKED")),
                                 lockText.horizontalAdvance(QStringLiteral("LOCK")));
    // For example, padding 8, symbol 14, spacing 4 and text 42 give 2*8+14+4+42 = 76.
    widths.lockFull = 2 * T::kLockPadding + T::kLockSymbolSize + T::kSymbolTextSpacing + text;
    widths.lockCompact = 2 * T::kLockCompactPadding + T::kLockSymbolSize;
    // Measured from the button's size hint even while it is hidden, so the width is ready for when
    // solos appear.
    widths.clearSolo = clearSolo_->sizeHint().width();
    widths.themeSwitch = themeSwitch_->sizeHint().width();
    return widths;
}

// Title, FlexibleSpace, Divider and IconGroup have no single widget: place and paintEvent handle
// them directly.
QWidget* ConsoleTopBarWidget::widgetOf(Kind kind) const {
    switch (kind) {
    case Kind::StripCountCard: return stripCountCard_;
    case Kind::MeterCard: return meterCard_;
    case Kind::RecCard: return recCard_;
    case Kind::RecCardCompact: return recCardCompact_;
    case Kind::MainRecordingCard: return mainRecordingCard_;
    case Kind::LockFull:
    case Kind::LockCompact: return lock_;
    case Kind::ClearSolo: return clearSolo_;
    case Kind::ThemeSwitchWidget: return themeSwitch_;
    case Kind::MoreMenu: return more_;
    default: return nullptr;
    }
}

// The lock is refreshed after place because a new width can change the row and with it the lock's
// form.
void ConsoleTopBarWidget::resizeEvent(QResizeEvent*) {
    place();
    lock_->refresh();
}

void ConsoleTopBarWidget::place() {
    const bool solo = model_.showsClearSolo();
    const ConsoleTopBar::ItemWidths widths = measure();
    const bool recording = recCard_ != nullptr;
    // row_ is stored before any lock refresh, so the lock's face lambda sees the new row.
    row_ = ConsoleTopBar::rowThatFits(width(), widths, solo, recording);
    const ConsoleTopBar::RowLayout layout = ConsoleTopBar::rowLayout(row_, solo, recording);
    lock_->setPadding(isCompact(row_) ? T::kLockCompactPadding : T::kLockPadding);

    // What the row's flexible spaces share: the room its ideal width leaves over.
    const double padding = T::kHorizontalPadding;
    // Clamped at 0: when even row D overflows, the flexible spaces keep only their minLength and
    // items run past the edge.
    const double spare = std::max(0.0, width() - 2 * padding - ConsoleTopBar::idealWidth(layout, widths));
    const auto flexibles = std::count_if(layout.items.begin(), layout.items.end(),
                                         [](const auto& item) { return item.kind == Kind::FlexibleSpace; });
    const double centre = T::kHeight / 2;

    std::vector<QWidget*> shown;
    title_ = QRectF();
    dividers_.clear();
    double x = padding;
    for (const auto& item : layout.items) {
        x += item.leading;
        double w = widths.of(item.kind);
        // The spare room is split evenly. With 90 spare, one flexible space and minLength 16, the
        // space is 106 wide; max(1, …) avoids dividing by zero in a row without one.
        if (item.kind == Kind::FlexibleSpace) w = item.minLength + spare / double(std::max<qsizetype>(1, flexibles));
        if (item.kind == Kind::Title) title_ = QRectF(x, 0, w, T::kHeight);
        if (item.kind == Kind::Divider)
            dividers_.push_back(QRectF(x, centre - T::kDividerHeight / 2, T::kLineWidth, T::kDividerHeight));
        if (item.kind == Kind::IconGroup) {
            const double side = T::kIconGlyphSize;
            // The icon group's two buttons are laid out as squares, kIconGlyphSize on a side,
            // separated by kIconGroupSpacing.
            sidebar_->setGeometry(QRectF(x, centre - side / 2, side, side).toRect());
            settings_->setGeometry(
                QRectF(x + side + T::kIconGroupSpacing, centre - side / 2, side, side).toRect());
            shown.push_back(sidebar_);
            shown.push_back(settings_);
        } else if (QWidget* widget = widgetOf(item.kind)) {
            // Each widget keeps its own height, capped at the bar's height, and is centred
            // vertically; its width comes from the measured item width.
            const double h = std::min<double>(widget->sizeHint().height(), T::kHeight);
            widget->setGeometry(QRectF(x, centre - h / 2, w, h).toRect());
            shown.push_back(widget);
        }
        x += w + item.trailing + layout.spacing;
    }
    for (QWidget* widget : {static_cast<QWidget*>(lock_), static_cast<QWidget*>(clearSolo_),
                            static_cast<QWidget*>(more_), static_cast<QWidget*>(sidebar_),
                            static_cast<QWidget*>(settings_), static_cast<QWidget*>(themeSwitch_),
                            stripCountCard_.data(), meterCard_.data(), recCard_.data(), recCardCompact_.data(),
                            mainRecordingCard_.data()})
        if (widget) widget->setVisible(std::find(shown.begin(), shown.end(), widget) != shown.end());
    // Tab goes along the bar from left to right.
    std::vector<QWidget*> stops;
    // shown is in left-to-right item order, so the chained tab stops follow the bar's reading
    // order, including focusable controls inside the cards.
    for (QWidget* widget : shown) {
        const std::vector<QWidget*> inside = tabStopsIn(widget, /*all*/ true);
        stops.insert(stops.end(), inside.begin(), inside.end());
    }
    chainTabOrder(stops);
    update();
}

void ConsoleTopBarWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double height = T::kHeight;
    painter.fillRect(QRectF(0, 0, width(), height), model_.background());
    painter.fillRect(QRectF(0, height, width(), T::kLineWidth), model_.hair());
    for (const QRectF& divider : dividers_) painter.fillRect(divider, model_.hair());
    // title_ stays null in a row without a Title, such as D, so no title is drawn there.
    if (!title_.isNull()) {
        painter.setFont(titleFont());
        painter.setPen(model_.titleColor());
        // The title rectangle is widened to the right by kTitleOverhang beyond its measured width
        // before the text is drawn.
        painter.drawText(title_.adjusted(0, 0, T::kTitleOverhang, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         ConsoleTopBar::kTitle);
    }
}

}  // namespace quellor
