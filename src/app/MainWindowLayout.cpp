/*
 * Layout arithmetic for the main window, with no widgets involved. sourcesColumnWidth caps the
 * stored column width. mainWindowFrames turns the content size, that width and the slide fraction
 * into rectangles. easeInOut shapes the slide over time. promptText picks the naming prompt's
 * words. MainWindowView calls mainWindowFrames on every relayout and easeInOut on every slide
 * step.
 */
#include "app/MainWindowLayout.h"

#include <algorithm>
#include <cmath>

namespace quellor {

// The cap is the larger of kWindowShare of the content and kNarrowestCap, so in a narrow window
// the cap never drops below kNarrowestCap. The stored width is only ever lowered here, never
// raised.
double sourcesColumnWidth(double storedWidth, double contentWidth) {
    using M = ShellMetrics::SourcesColumn;
    return std::min(storedWidth, std::max(M::kWindowShare * contentWidth, M::kNarrowestCap));
}

MainWindowFrames mainWindowFrames(QSize size, double sourcesWidth, double sidebarShown,
                                  const std::function<int(int width)>& noticeHeight) {
    using M = ShellMetrics::MainWindow;
    MainWindowFrames f;
    const int margin = M::kNoticeMargin;
    // The notices first, across the window: as high as they need, within their share.
    if (const int needed = noticeHeight(std::max(0, size.width() - 2 * margin)); needed > 0) {
        // Clamped at zero so a very short window gives the notices no room rather than a negative
        // height; beyond the room they get min(needed, room) and scroll.
        const int room = std::max(0, int(M::kNoticeShare * size.height()) - 2 * margin);
        const int height = std::min(needed, room);
        f.notices = QRect(margin, margin, std::max(0, size.width() - 2 * margin), height);
        // The columns start below the notices and the margin on either side of them.
        f.columnsTop = height + 2 * margin;
    }
    const int top = f.columnsTop;
    const int h = std::max(0, size.height() - top);
    f.sourcesShown = sidebarShown > 0;
    // Only a fully shown column gets a handle: any fraction strictly between 0 and 1 hides it for
    // the whole slide.
    f.handleShown = f.sourcesShown && sidebarShown == 1;
    int x = 0;
    if (f.sourcesShown) {
        const int w = int(std::lround(sourcesWidth));
        // The column and the two pixels after it (the handle's slot and the hair line) slide out together.
        const int left = int(std::lround(-(1 - sidebarShown) * (w + 2)));
        f.sources = QRect(left, top, w, h);
        f.sourcesContent = QRect(0, 0, w, h);
        f.handleSlot = w;
        f.hairline = QRect(left + w + 1, top, 1, h);
        x = std::max(0, left + w + 2);
    }
    // The console takes whatever width the sources column leaves. The top bar and the console
    // content are placed in the console's own coordinates.
    const int consoleWidth = std::max(0, size.width() - x);
    f.console = QRect(x, top, consoleWidth, h);
    // One pixel is added for the hair line under the top bar.
    const int barBottom = M::kTopBarHeight + 1;
    f.topBar = QRect(0, 0, consoleWidth, barBottom);
    f.consoleContent = QRect(0, barBottom, consoleWidth, std::max(0, h - barBottom));
    return f;
}

PromptText promptText(SetupPrompt prompt, const std::optional<QString>& currentSetupName) {
    if (prompt == SetupPrompt::New) return {QStringLiteral("New setup"), QString()};
    return {QStringLiteral("Rename setup"), currentSetupName.value_or(QString())};
}

// The curve is continuous at the midpoint. For example, t = 0.25 gives 0.125, t = 0.5 gives 0.5,
// and t = 0.75 gives 1 - 0.5² / 2 = 0.875.
double easeInOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
}

}  // namespace quellor
