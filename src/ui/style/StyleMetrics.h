#pragma once
// The geometry of the parts that every window family borrows from style: the naming sheet, the
// one-line banner and the theme picker, in logical pixels. The widgets read these entries; none
// lays out with a number of its own. Font sizes stay with their texts.
//
// Values only: any thread.

namespace quellor {

struct StyleMetrics {
    // The one-line naming sheet (PromptSheetView).
    struct PromptSheet {
        static constexpr int kWidth = 320;
        static constexpr int kPadding = 18;
        static constexpr int kSpacing = 14;
    };

    // The one-line notice inside a panel (InlineBannerWidget).
    struct InlineBanner {
        static constexpr int kPadding = 8;
        static constexpr int kSpacing = 8;  // between the symbol, the texts and the button
        static constexpr int kCornerRadius = 8;
        static constexpr int kSymbolSize = 14;
        static constexpr int kTextSpacing = 2;  // between the title and the detail line
        static constexpr int kButtonHeight = 22;
        static constexpr int kButtonPadding = 10;  // on each side of the button's title
    };

    // The theme picker (ThemeSwitchWidget): three segments (ThemeSegmentWidget) in a framed row.
    struct ThemeSwitch {
        static constexpr int kPadding = 2;
        static constexpr int kSpacing = 2;
        static constexpr double kCornerRadius = 9;
        static constexpr double kLineWidth = 1;
        static constexpr int kSegmentWidth = 26;
        static constexpr int kSegmentHeight = 24;
        static constexpr double kSegmentCornerRadius = 6;
        static constexpr int kGlyphSize = 14;
    };
};

}  // namespace quellor
