/*
 * Turns the setup manager's recent list into a screen model, then turns that model into rectangles
 * in window coordinates. The view paints, hit-tests, draws focus rings and names elements for
 * screen readers from these values. buildModel comes first. layout takes its model together with
 * the measured wordmark width and notice heights, and stacks everything down one column. The small
 * rect helpers then carve up the header and row boxes that layout produced. The accessible-text
 * functions index model.rows by Item::row, so an Item must come from a layout of the same model.
 * entranceFrame stands apart and maps elapsed seconds to an opacity and a scale.
 */
#include "app/StartupScreen.h"

#include <QEasingCurve>
#include <algorithm>

namespace quellor::startup {

Model buildModel(const std::vector<MixSession>& recent, bool collapsed, const std::optional<QString>& updateTitle,
                 const QLocale& locale) {
    Model model;
    // accessibleName strips this exact two-character prefix again, so the two strings must stay
    // identical.
    if (updateTitle) model.updateButtonTitle = QStringLiteral("⟳ ") + *updateTitle;
    model.showsRecent = !recent.empty();
    model.collapsed = collapsed;
    model.chevron = collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
    // A collapsed list still sets showsRecent, so the header stays and can reopen the list, but no
    // rows are built.
    if (collapsed) return model;
    // At most kRecentLimit rows, in input order: 14 recent setups give 10 rows, and 3 give 3.
    const std::size_t count = std::min<std::size_t>(recent.size(), kRecentLimit);
    for (std::size_t i = 0; i < count; ++i) {
        const MixSession& s = recent[i];
        // The timestamp is converted to local time before its date is taken, so a change just
        // after midnight shows the user's calendar day.
        model.rows.push_back({s.id, s.name, locale.toString(s.modifiedAt.toLocalTime().date(), QLocale::ShortFormat)});
    }
    return model;
}

// Returns a copy of the first item, in layout order, whose rectangle contains the point.
std::optional<Item> Layout::hit(QPoint point) const {
    for (const Item& item : items)
        if (item.rect.contains(point)) return item;
    return std::nullopt;
}

// The row number is compared only for Element::Row; every other kind matches on its kind alone,
// whatever row is passed.
std::optional<QRect> Layout::rect(Element element, int row) const {
    for (const Item& item : items)
        if (item.element == element && (element != Element::Row || item.row == row)) return item.rect;
    return std::nullopt;
}

// y is a running cursor, and each block adds its spacing above itself before its height. The order
// of the pushes is both the vertical order and the item order the view's focus and accessibility
// follow. Centring example: a wordmark 100 wide beside the icon and spacing gives headerWidth =
// iconSize + spacing + 100, shifted right by half the column's leftover width.
Layout layout(const Model& model, int wordmarkWidth, const std::vector<int>& noticeHeights) {
    using M = ShellMetrics::StartupScreen;
    Layout l;
    const int left = M::kSidePadding;
    int y = M::kTopPadding;
    const int headerWidth = M::kIconSize + M::kHeaderSpacing + wordmarkWidth;
    const int headerLeft = left + (M::kContentWidth - headerWidth) / 2;
    l.icon = QRect(headerLeft, y, M::kIconSize, M::kIconSize);
    l.wordmark = QRect(headerLeft + M::kIconSize + M::kHeaderSpacing, y, wordmarkWidth, M::kIconSize);
    y += M::kIconSize + M::kHeaderBottomPadding;
    for (std::size_t i = 0; i < model.notices.size(); ++i) {
        y += M::kSpacing;
        // A notice without a measured height gets a zero-high box but still takes its spacing.
        const int height = i < noticeHeights.size() ? noticeHeights[i] : 0;
        l.notices.push_back(QRect(left, y, M::kContentWidth, height));
        y += height;
    }

    auto button = [&](Element element) {
        y += M::kSpacing;
        l.items.push_back({element, QRect(left, y, M::kContentWidth, M::kButtonHeight)});
        y += M::kButtonHeight;
    };
    button(Element::NewSetup);
    button(Element::OpenSetup);
    if (model.updateButtonTitle) button(Element::Update);
    if (model.showsRecent) {
        y += M::kSpacing + M::kRecentTopPadding;
        l.items.push_back({Element::RecentHeader, QRect(left, y, M::kContentWidth, M::kRecentHeaderHeight)});
        y += M::kRecentHeaderHeight;
        if (!model.rows.empty()) {
            y += M::kSpacing;
            for (int i = 0; i < int(model.rows.size()); ++i) {
                // Spacing falls only between rows, so 3 rows take 3 × kRowHeight + 2 ×
                // kRowSpacing.
                if (i > 0) y += M::kRowSpacing;
                l.items.push_back({Element::Row, QRect(left, y, M::kContentWidth, M::kRowHeight), i});
                y += M::kRowHeight;
            }
        }
    }
    // The width is fixed; the height is wherever the cursor ended, plus the bottom padding.
    l.size = QSize(M::kWindowWidth, y + M::kBottomPadding);
    return l;
}

QRectF chevronRect(const QRect& header) {
    using M = ShellMetrics::StartupScreen;
    const QRectF r(header);
    // A chevron square at the header's left edge: its top is the vertical centre minus half its
    // size, kept in floating point so a half pixel survives.
    return {r.left(), r.center().y() - M::kChevronSize / 2.0, M::kChevronSize, M::kChevronSize};
}

QRectF headerTitleRect(const QRect& header) {
    using M = ShellMetrics::StartupScreen;
    return QRectF(header).adjusted(M::kChevronSize + M::kChevronSpacing, 0, 0, 0);
}

QRectF rowTextRect(const QRect& row) {
    using M = ShellMetrics::StartupScreen;
    return QRectF(row).adjusted(M::kRowPadding, 0, -M::kRowPadding, 0);
}

int rowTitleWidth(const QRectF& textRect, int dateWidth) {
    // Clamped at zero: in a 300-wide box with an 80-wide date, the title gets 220 minus the
    // minimum gap, and a date wider than the box gives 0, not a negative width.
    return std::max(0, int(textRect.width()) - dateWidth - ShellMetrics::StartupScreen::kRowMinimumGap);
}

FocusRing focusRing(const Item& item) {
    using M = ShellMetrics::StartupScreen;
    constexpr int ring = M::kFocusRingWidth;
    const QRectF outside = QRectF(item.rect).adjusted(-ring, -ring, ring, ring);
    const bool capsule =
        item.element == Element::NewSetup || item.element == Element::OpenSetup || item.element == Element::Update;
    // A button's ring radius is half the grown rectangle's height, so its ends stay round; a row's
    // radius grows by the ring width so the ring stays concentric with the row's corners.
    const double radius = capsule ? outside.height() / 2 : M::kRowCornerRadius + ring;
    return {outside, radius};
}

QString accessibleName(const Model& model, const Item& item) {
    switch (item.element) {
    case Element::NewSetup: return kNewSetupTitle;
    case Element::OpenSetup: return kOpenSetupTitle;
    case Element::Update: {
        QString title = model.updateButtonTitle.value_or(QString());
        // The circling arrow is a picture, not a word.
        if (title.startsWith(QStringLiteral("⟳ "))) title.remove(0, 2);
        return title;
    }
    case Element::RecentHeader: return QStringLiteral("Recent setups");
    case Element::Row: {
        // item.row indexes rows unchecked, so the Item must belong to a layout of this model.
        const QString& title = model.rows[std::size_t(item.row)].title;
        return title.isEmpty() ? QStringLiteral("Untitled setup") : title;
    }
    }
    return {};
}

QString accessibleDescription(const Model& model, const Item& item) {
    switch (item.element) {
    case Element::NewSetup: return QStringLiteral("Starts a new setup, named first");
    case Element::OpenSetup: return QStringLiteral("Opens a setup file");
    case Element::Update: return QStringLiteral("Shows the update");
    case Element::RecentHeader:
        return model.collapsed ? QStringLiteral("Shows the recent setups") : QStringLiteral("Hides the recent setups");
    case Element::Row:
        return QStringLiteral("Opens this setup, last changed %1").arg(model.rows[std::size_t(item.row)].date);
    }
    return {};
}

EntranceFrame entranceFrame(double elapsed) {
    // The ease-out curve of the animation: a cubic Bézier from (0, 0) through (0, 0) and (0.58, 1).
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    // Normalised progress: 0.16 s of 0.32 s gives t = 0.5; negative times give 0, and times past
    // the duration give 1.
    const double t = std::clamp(elapsed / kEntranceDuration, 0.0, 1.0);
    // At the end exactly 1 is used, so the last frame is fully opaque and unscaled.
    const double p = t >= 1.0 ? 1.0 : curve.valueForProgress(t);
    // The scale runs linearly with p from the start scale to 1: p = 0 gives 0.965, p = 0.5 gives
    // 0.9825, p = 1 gives 1.
    return {p, kEntranceStartScale + (1.0 - kEntranceStartScale) * p};
}

}  // namespace quellor::startup
