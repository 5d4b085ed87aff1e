#pragma once
// The geometry of the shell's windows, in logical pixels: the main window and its columns, the
// banners over them, the startup screen, the permission window and the status bar's recording
// card. The logic and the views read these entries; no view lays out with a number of its own.
//
// Values only: any thread.

namespace quellor {

struct ShellMetrics {
    // The main window's content, under its menu bar. The least size leaves room for the menu bar and
    // a window manager's frame on a 1280 x 720 screen and on a 1920 x 1080 screen at scale 2 (960 x
    // 540 logical pixels); below its comfortable size the console scrolls and its top bar folds.
    struct MainWindow {
        static constexpr int kWidth = 1180;
        static constexpr int kHeight = 900;
        static constexpr int kMinWidth = 760;
        static constexpr int kMinHeight = 460;
        static constexpr int kTopBarHeight = 44;  // and a hair line under it
        static constexpr int kNoticeMargin = 8;   // around the notices, across the top of the window
        // The notices take at most this share of the content's height; they scroll within it.
        static constexpr double kNoticeShare = 0.4;
    };

    // The sources column: its width, which the split handle changes within a range, and the
    // banners stacked at its top.
    struct SourcesColumn {
        static constexpr double kDefaultWidth = 344;
        static constexpr double kMinimumWidth = 300;
        static constexpr double kMaximumWidth = 520;
        // Never more than this share of the window, unless that would be under the cap's floor.
        static constexpr double kWindowShare = 0.27;
        static constexpr double kNarrowestCap = 240;
        static constexpr int kBannerSidePadding = 14;
        static constexpr int kBannerTopPadding = 12;
        static constexpr int kBannerSpacing = 8;
    };

    // The drag handle between two panes: a 1-pixel bar inside a wider grip.
    struct SplitHandle {
        static constexpr int kGripThickness = 9;
    };

    // The notices, one banner under the other.
    struct NoticeBanners {
        static constexpr int kSpacing = 6;
    };

    // The setup file panels, where Qt draws them itself: wide enough that the name column keeps
    // room beside the whole size, type and date columns.
    struct SetupFilePanel {
        static constexpr int kMinWidth = 760;
    };

    // An alert's sentences stand on one line each up to this width, and wrap beyond it.
    struct Alert {
        static constexpr int kLineWidth = 380;
    };

    // The permission window: a fixed width, its column padded on every side.
    struct PermissionWindow {
        static constexpr int kWidth = 420;
        static constexpr int kPadding = 20;
        static constexpr int kSpacing = 14;
    };

    // The startup screen: a 320-wide column with 28 on each side, 30 above and 24 below; the
    // header, the buttons and the recent setups 8 apart.
    struct StartupScreen {
        static constexpr int kContentWidth = 320;
        static constexpr int kSidePadding = 28;
        static constexpr int kWindowWidth = kContentWidth + 2 * kSidePadding;  // 376
        static constexpr int kTopPadding = 30;
        static constexpr int kBottomPadding = 24;
        static constexpr int kSpacing = 8;
        static constexpr int kIconSize = 42;
        static constexpr int kHeaderSpacing = 10;
        static constexpr int kHeaderBottomPadding = 10;
        static constexpr int kButtonHeight = 30;
        static constexpr int kRecentTopPadding = 14;
        static constexpr int kRecentHeaderHeight = 13;
        static constexpr int kChevronSize = 8;
        static constexpr int kChevronSpacing = 5;
        static constexpr int kRowHeight = 28;
        static constexpr int kRowSpacing = 2;
        static constexpr int kRowPadding = 10;
        static constexpr int kRowMinimumGap = 8;
        static constexpr int kRowCornerRadius = 6;
        static constexpr int kFocusRingWidth = 3;  // the ring's line and halo, just outside the element's shape
    };

    // The status bar's recording card, in its own space.
    struct MenuBarCard {
        static constexpr double kWidth = 52;
        static constexpr double kHeight = 22;
        static constexpr double kDragThreshold = 3;
        // Heights and bottoms below are the card's bottom-left layout's, flipped where drawn.
        // The outline, and the waveform area inside it.
        static constexpr double kOutlineX = 0.5;
        static constexpr double kOutlineBottom = 2.5;
        static constexpr double kOutlineWidth = 51;
        static constexpr double kOutlineHeight = 17;
        static constexpr double kOutlineCornerRadius = 2;
        static constexpr double kLineWidth = 1;  // the outline and the record dot's ring
        // The record dot.
        static constexpr double kDotX = 6;
        static constexpr double kDotBottom = 7;
        static constexpr double kDotSize = 8;
        // The line between the dot and the waveform.
        static constexpr double kDividerX = 18.5;
        static constexpr double kDividerBottom = 5;
        static constexpr double kDividerTop = 17;
        static constexpr double kDividerWidth = 0.8;
        // The waveform: its area and its bars, centred on the area's middle.
        static constexpr double kWaveX = 18;
        static constexpr double kWaveWidth = 34;
        static constexpr double kWaveHeight = 17;
        static constexpr double kWaveBottom = 2.5;
        static constexpr double kBarMaxHeight = 11;
        static constexpr double kBarPitch = 2.3;
        static constexpr double kBarGap = 0.7;
        static constexpr double kBarWidth = 1.6;  // also a bar's least height
        static constexpr double kBarCornerRadius = 0.352;
    };
};

}  // namespace quellor
