/*
 * Turns a strip model into button faces and lays those faces out in a row. stripButtons offers a
 * face only for each toggle closure the model carries, in CUE, SOLO, MUTE order, and bakes the
 * model's state into lit and help; a face's action is the model's closure itself. stripButtonRects
 * then places whatever faces it is handed, using only their wide flags.
 */
#include "ui/console/StripButtons.h"

#include <algorithm>

#include "ui/console/ConsoleMetrics.h"
#include "ui/console/StripModel.h"
#include "ui/style/StandardColors.h"

namespace quellor {

// Lit faces fill with their own colour and unlit ones share the theme's elevated fill, so litColor
// matters only while lit.
QColor StripButton::fill(ThemeMode theme) const { return lit ? litColor : palette(theme).elevated; }

QColor StripButton::content(ThemeMode theme) const {
    const Palette p = palette(theme);
    return lit ? inkOnLit(theme) : p.textSecondary;
}

namespace {

// Builds one face. The help text is chosen once from lit, so it names what a click does from the
// state the model was built with.
StripButton button(StripButton::Role role, const QString& symbol, const QString& text, bool lit, QColor litColor,
                   const QString& helpUnlit, const QString& helpLit, const std::function<void()>& action) {
    StripButton b;
    b.role = role;
    b.symbol = symbol;
    b.text = text;
    b.lit = lit;
    // Only CUE is narrow: the letters share what it leaves of the row.
    b.wide = role != StripButton::Role::Cue;
    b.litColor = litColor;
    b.help = lit ? helpLit : helpUnlit;
    b.action = action;
    return b;
}

}  // namespace

QString stripButtonAccessibilityLabel(const QString& name, StripButton::Role role) {
    const QString what = role == StripButton::Role::Cue    ? QStringLiteral("cue")
                         : role == StripButton::Role::Solo ? QStringLiteral("solo")
                                                           : QStringLiteral("mute");
    if (name.isEmpty()) return what.left(1).toUpper() + what.mid(1);
    return name + QLatin1Char(' ') + what;
}

std::vector<StripButton> stripButtons(const StripModel& model, ThemeMode theme) {
    std::vector<StripButton> buttons;
    if (model.toggleCue) {
        buttons.push_back(button(StripButton::Role::Cue, QStringLiteral("headphones"), QString(), model.isCued,
                                 cueColor(theme), QStringLiteral("Cue to PHONES (pre-fade)"),
                                 QStringLiteral("Stop cueing to PHONES"), model.toggleCue));
        // Only CUE carries a badge target; SOLO and MUTE leave it empty.
        buttons.back().badgeTarget = model.cueMIDITarget;
    }
    if (model.toggleSolo)
        buttons.push_back(button(StripButton::Role::Solo, QString(), QStringLiteral("S"), model.isSoloed,
                                 withOpacity(standardYellow(theme), 0.9), QStringLiteral("Solo: hear only this"),
                                 QStringLiteral("Release solo"), model.toggleSolo));
    if (model.toggleMute)
        // The red in full: the letter reads on it (at 85 % the dark ink does not).
        buttons.push_back(button(StripButton::Role::Mute, QString(), QStringLiteral("M"), model.isMuted,
                                 standardRed(theme), QStringLiteral("Mute"), QStringLiteral("Unmute"),
                                 model.toggleMute));
    return buttons;
}

std::vector<QRect> stripButtonRects(const std::vector<StripButton>& faces, QSize size) {
    using B = ConsoleMetrics::Button;
    std::vector<QRect> rects;
    if (faces.empty()) return rects;
    // The inner width is what remains after both end paddings and the gaps between faces, and it
    // is never negative: a 100-point row of three faces leaves 100 - 6 - 6 = 88.
    const int inner = std::max(0, size.width() - 2 * B::kRowPadding - B::kRowSpacing * int(faces.size() - 1));
    int narrow = 0, wide = 0;
    for (const StripButton& f : faces) (f.wide ? wide : narrow)++;
    // A narrow face takes at most its maximum; the wide ones share the rest.
    const int narrowWidth = wide ? std::min(int(B::kNarrowMaxWidth), inner / int(faces.size()))
                                 : std::min(int(B::kNarrowMaxWidth), inner / std::max(narrow, 1));
    // Continuing the example: with wide faces present, CUE gets min(22, 88 / 3) = 22. That leaves
    // 66 for SOLO and MUTE, 33 each, so the faces start at x 3, 28 and 64, and the last ends 3
    // from the right edge.
    const int wideTotal = inner - narrow * narrowWidth;
    const int height = int(B::kHeight);
    // Integer halving: an odd leftover height puts the extra point below the faces.
    const int y = (size.height() - height) / 2;
    // Narrow faces alone stand in the middle of the row.
    int x = wide ? B::kRowPadding : (size.width() - narrow * narrowWidth - B::kRowSpacing * (narrow - 1)) / 2;
    int wideLeft = wide;
    int wideSpace = wideTotal;
    for (const StripButton& f : faces) {
        int w = narrowWidth;
        if (f.wide) {
            w = wideSpace / wideLeft;  // the last wide face takes any odd pixel
            wideSpace -= w;
            --wideLeft;
        }
        rects.emplace_back(x, y, w, height);
        x += w + B::kRowSpacing;
    }
    return rects;
}

}  // namespace quellor
