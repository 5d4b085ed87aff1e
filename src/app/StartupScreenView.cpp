/*
 * Paints the startup screen from a model and its layout, and turns mouse and keyboard input into
 * activated signals carrying an element and row. setModel is the single entry for new content. It
 * keeps one notice banner per notice and measures their heights, recomputes the layout, fixes the
 * window to its size and tells the accessibility interface. Focus is stored as an element kind
 * plus a setup id rather than an index, so it follows a setup across rebuilds and falls back to
 * the first element when its target is gone. paintEvent wraps paintContent in the fade-and-grow
 * entrance. Hover tracks a row index, and a press remembers the setup it began on.
 */
#include "app/StartupScreenView.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWindow>

#include "app/StartupScreenAccessible.h"
#include "app/WarningYellow.h"
#include "ui/style/AppIcon.h"
#include "ui/style/InlineBannerWidget.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using startup::Element;

namespace {

// wordmarkWidth measures with this same font, including its letter spacing, so the layout's box
// matches what is painted.
QFont wordmarkFont() {
    QFont font = systemFont(19, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.6);
    return font;
}

QFont recentHeaderFont() {
    QFont font = systemFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    QPainterPath path;
    // A radius of half the height makes both ends semicircles.
    const double radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

}  // namespace

StartupScreenView::StartupScreenView(ThemeController& themes, QWidget* parent) : QWidget(parent), themes_(themes) {
    setObjectName(QStringLiteral("startup-window"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Installing happens before the first setModel, so the itemsChanged call made there already
    // finds this view's interface.
    StartupScreenAccessible::install();
    // Colours are read from the theme at paint time, so a repaint is enough after a theme change.
    connect(&themes_, &ThemeController::themeChanged, this, [this] { update(); });
    // An empty model still produces a layout and a fixed size before the controller supplies its
    // first model.
    setModel({});
}

int StartupScreenView::wordmarkWidth() const {
    const QFontMetrics metrics(wordmarkFont());
    return metrics.horizontalAdvance(startup::kWordmarkLead + startup::kWordmarkRest);
}

void StartupScreenView::setModel(startup::Model model) {
    model_ = std::move(model);
    // One banner a notice, as high as its wrapped text at the column's width.
    while (noticeBanners_.size() > model_.notices.size()) {
        delete noticeBanners_.back();
        noticeBanners_.pop_back();
    }
    while (noticeBanners_.size() < model_.notices.size()) {
        auto* banner = new InlineBannerWidget(themes_, QStringLiteral("exclamationmark.triangle.fill"), this);
        banner->setObjectName(QStringLiteral("startup-notice"));
        banner->button()->hide();
        banner->setTint(warningYellow(themes_.current()));
        // The banner is the connection's context, so the connection ends when the banner is
        // deleted.
        connect(&themes_, &ThemeController::themeChanged, banner,
                [banner](ThemeMode mode) { banner->setTint(warningYellow(mode)); });
        noticeBanners_.push_back(banner);
    }
    std::vector<int> heights;
    for (std::size_t i = 0; i < model_.notices.size(); ++i) {
        InlineBannerWidget* banner = noticeBanners_[i];
        banner->setTitle(model_.notices[i].title);
        banner->setDetail(model_.notices[i].detail);
        banner->setAccessibleName(model_.notices[i].title);
        banner->setAccessibleDescription(model_.notices[i].detail);
        // Heights are pushed in notice order; layout reads them by the same index.
        heights.push_back(banner->heightForWidth(ShellMetrics::StartupScreen::kContentWidth));
    }
    layout_ = startup::layout(model_, wordmarkWidth(), heights);
    // layout_.notices holds one rectangle per notice, and the banner count now matches, so the
    // indexes line up.
    for (std::size_t i = 0; i < noticeBanners_.size(); ++i) {
        noticeBanners_[i]->setGeometry(layout_.notices[i]);
        noticeBanners_[i]->show();
    }
    // A press survives a rebuild (the live mix is saved into the current setup now and then):
    // its release still counts when it lands on the same element, or on the row of the same setup.
    if (hoveredRow_ && *hoveredRow_ >= int(model_.rows.size())) hoveredRow_.reset();
    // The window's height follows its content and cannot be resized by the user.
    setFixedSize(layout_.size);
    update();
    StartupScreenAccessible::itemsChanged(this);
}

void StartupScreenView::startEntrance() {
    entranceStart_ = Scheduler::current().now();
    update();
    // About 60 repaints a second; the tick cancels itself once the elapsed time reaches
    // kEntranceDuration. entranceFrame clamps its input, so the last repaint shows the final
    // frame.
    entranceTicks_.set(Scheduler::current().every(1.0 / 60.0, alive_.guard([this] {
        update();
        if (Scheduler::current().now() - *entranceStart_ >= startup::kEntranceDuration) entranceTicks_.cancel();
    })));
}

startup::EntranceFrame StartupScreenView::entrance() const {
    // Before startEntrance, the start frame is used: opacity 0, so the content stays hidden until
    // the entrance begins.
    if (!entranceStart_) return startup::entranceFrame(0);
    return startup::entranceFrame(Scheduler::current().now() - *entranceStart_);
}

void StartupScreenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Palette p = themes_.palette();
    // The panel is filled before the opacity and transform are set, so only the content fades and
    // grows.
    painter.fillRect(rect(), p.panel);
    const startup::EntranceFrame frame = entrance();
    painter.setOpacity(frame.opacity);
    const QPointF centre = QRectF(rect()).center();
    // Scaling about the window's centre: move the origin to the centre, scale, then move back.
    painter.translate(centre);
    painter.scale(frame.scale, frame.scale);
    painter.translate(-centre);
    paintContent(painter);
}

void StartupScreenView::paintContent(QPainter& painter) {
    const Palette p = themes_.palette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), p.panel);
    // A brand-coloured glow fades from 16 % alpha at the top to transparent at half the window's
    // height.
    QLinearGradient glow(QPointF(0, 0), QPointF(0, height() / 2.0));
    QColor top = p.brand;
    top.setAlphaF(0.16f);
    QColor clear = p.brand;
    clear.setAlphaF(0);
    glow.setColorAt(0, top);
    glow.setColorAt(1, clear);
    painter.fillRect(QRectF(0, 0, width(), height() / 2.0), glow);

    // Header: the icon and the two-part wordmark.
    paintAppIcon(painter, layout_.icon);
    const QFont mark = wordmarkFont();
    const QFontMetrics markMetrics(mark);
    painter.setFont(mark);
    // This centres the text on the box's midline: a centre of 51 with ascent 18 and descent 5
    // gives 51 + 13/2 = 57 in integer arithmetic.
    const int baseline = layout_.wordmark.center().y() + (markMetrics.ascent() - markMetrics.descent()) / 2;
    painter.setPen(p.textPrimary);
    painter.drawText(QPoint(layout_.wordmark.left(), baseline), startup::kWordmarkLead);
    painter.setPen(p.brand);
    // The second part starts at the first part's advance, so the two colours read as one word.
    painter.drawText(QPoint(layout_.wordmark.left() + markMetrics.horizontalAdvance(startup::kWordmarkLead), baseline),
                     startup::kWordmarkRest);

    const QFont buttonFont = systemFont(13, QFont::Medium);
    const QFont titleFont = systemFont(12);
    const QFont dateFont = systemFont(10);
    for (const startup::Item& item : layout_.items) {
        const QRectF r(item.rect);
        switch (item.element) {
        case Element::NewSetup:
        case Element::OpenSetup:
        case Element::Update: {
            const bool primary = item.element == Element::NewSetup;
            // Only "New Setup…" gets the brand fill and the dark text; the other buttons share the
            // hover colour.
            fillCapsule(painter, r, primary ? p.brand : p.rowHover);
            painter.setPen(primary ? p.void_ : p.textPrimary);
            painter.setFont(buttonFont);
            const QString title = item.element == Element::NewSetup    ? startup::kNewSetupTitle
                                  : item.element == Element::OpenSetup ? startup::kOpenSetupTitle
                                                                       : model_.updateButtonTitle.value_or(QString());
            painter.drawText(r, Qt::AlignCenter, title);
            break;
        }
        case Element::RecentHeader: {
            paintSymbol(painter, startup::chevronRect(item.rect), model_.chevron, p.textMuted);
            painter.setPen(p.textMuted);
            painter.setFont(recentHeaderFont());
            painter.drawText(startup::headerTitleRect(item.rect), Qt::AlignLeft | Qt::AlignVCenter,
                             startup::kRecentTitle);
            break;
        }
        case Element::Row: {
            const startup::Row& row = model_.rows[std::size_t(item.row)];
            // Comparing the optional with an int is true only when a row is hovered and its index
            // matches.
            if (hoveredRow_ == item.row) {
                constexpr double radius = ShellMetrics::StartupScreen::kRowCornerRadius;
                QPainterPath path;
                path.addRoundedRect(r, radius, radius);
                painter.fillPath(path, p.rowHover);
            }
            const QRectF inner = startup::rowTextRect(item.rect);
            // The date is measured first, so the title's width leaves room for it. The date is
            // right-aligned, and the title is elided with a trailing ellipsis to fit.
            const int dateWidth = QFontMetrics(dateFont).horizontalAdvance(row.date);
            painter.setFont(dateFont);
            painter.setPen(p.textMuted);
            painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, row.date);
            painter.setFont(titleFont);
            painter.setPen(p.textPrimary);
            const int titleWidth = startup::rowTitleWidth(inner, dateWidth);
            painter.drawText(QRectF(inner.left(), inner.top(), titleWidth, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(titleFont).elidedText(row.title, Qt::ElideRight, titleWidth));
            break;
        }
        }
    }
    // The keyboard focus, once the keys have moved it: a ring just outside the element's shape.
    if (const auto focused = focusedItem(); focused && focusVisible_) {
        // The ring is painted inside the entrance transform, so it fades and grows with the
        // content.
        const startup::FocusRing ring = startup::focusRing(*focused);
        paintFocusRing(painter, ring.rect, ring.radius, quellor::focusRing(themes_.current()));
    }
}

std::optional<startup::Item> StartupScreenView::focusedItem() const {
    for (const startup::Item& item : layout_.items) {
        if (item.element != focusElement_) continue;
        // Rows must also match the focused setup's id, so focus follows a setup that moved
        // position.
        if (item.element == Element::Row && model_.rows[std::size_t(item.row)].id != focusSetup_) continue;
        return item;
    }
    // What had the focus is gone (a collapsed list, a deleted setup): the first element has it.
    if (layout_.items.empty()) return std::nullopt;
    return layout_.items.front();
}

void StartupScreenView::moveFocus(int step) {
    const auto current = focusedItem();
    if (!current) return;
    const int count = int(layout_.items.size());
    int index = 0;
    for (int i = 0; i < count; ++i) {
        const startup::Item& item = layout_.items[std::size_t(i)];
        // The last item with the same kind and row wins; if none matches, the search starts from
        // index 0.
        if (item.element == current->element && item.row == current->row) index = i;
    }
    // Wrap-around in both directions: with 5 items, step -1 from index 0 gives ((-1 % 5) + 5) % 5
    // = 4.
    const startup::Item& next = layout_.items[std::size_t(((index + step) % count + count) % count)];
    focusElement_ = next.element;
    focusSetup_ = next.element == Element::Row ? model_.rows[std::size_t(next.row)].id : QUuid();
    // Only key moves make the ring visible, so mouse users see no ring until they press Tab or an
    // arrow.
    focusVisible_ = true;
    update();
    StartupScreenAccessible::focusChanged(this);
}

void StartupScreenView::activateItem(const startup::Item& item) { emit activated(item.element, item.row); }

void StartupScreenView::focusItem(const startup::Item& item) {
    focusElement_ = item.element;
    focusSetup_ = item.element == Element::Row ? model_.rows[std::size_t(item.row)].id : QUuid();
    update();
    // If the view lacks focus, setFocus leads to focusInEvent, which queues the same announcement.
    if (hasFocus()) StartupScreenAccessible::focusChanged(this);
    else setFocus(Qt::OtherFocusReason);
}

void StartupScreenView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Qt tells assistive technology that the window took the focus once this event is handled;
    // the element within it follows.
    QMetaObject::invokeMethod(this, [this] { StartupScreenAccessible::focusChanged(this); }, Qt::QueuedConnection);
}

bool StartupScreenView::focusNextPrevChild(bool next) {
    // Tab walks the painted elements; the window has no child that takes the focus.
    moveFocus(next ? 1 : -1);
    // Returning true tells Qt the Tab was handled, so the focus never leaves the window.
    return true;
}

void StartupScreenView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // close() leads to closeEvent, which emits closeRequested; the controller decides what
        // happens next.
        close();
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        moveFocus(1);
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        moveFocus(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Auto-repeat is ignored, so holding a key activates only once.
        if (event->isAutoRepeat()) return;
        if (const auto focused = focusedItem()) emit activated(focused->element, focused->row);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void StartupScreenView::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closeRequested();
}

void StartupScreenView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = layout_.hit(event->position().toPoint());
    // The setup id is kept so that a release after a model rebuild can check it is still the same
    // setup.
    pressedSetup_ = pressed_ && pressed_->element == Element::Row ? model_.rows[std::size_t(pressed_->row)].id : QUuid();
    // The background moves the window, as a title bar would.
    if (!pressed_ && windowHandle()) windowHandle()->startSystemMove();
}

void StartupScreenView::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no press on an element, such as after a background drag, is ignored.
    if (event->button() != Qt::LeftButton || !pressed_) return;
    const auto released = layout_.hit(event->position().toPoint());
    const startup::Item pressed = *pressed_;
    // The press is cleared before any early return, so it never pairs with a later release.
    pressed_.reset();
    // Press and release must hit the same kind. Rows must also hold the same setup, so a row index
    // that now shows another setup is not opened.
    if (!released || released->element != pressed.element) return;
    if (released->element == Element::Row && model_.rows[std::size_t(released->row)].id != pressedSetup_) return;
    emit activated(released->element, released->row);
}

void StartupScreenView::mouseMoveEvent(QMouseEvent* event) {
    const auto item = layout_.hit(event->position().toPoint());
    // Only rows highlight on hover; any other position clears the highlight.
    setHoveredRow(item && item->element == Element::Row ? std::optional<int>(item->row) : std::nullopt);
}

void StartupScreenView::leaveEvent(QEvent*) { setHoveredRow(std::nullopt); }

void StartupScreenView::setHoveredRow(std::optional<int> row) {
    // Skipped when unchanged, so mouse moves within one row cause no repaints.
    if (hoveredRow_ == row) return;
    hoveredRow_ = row;
    update();
}

}  // namespace quellor
