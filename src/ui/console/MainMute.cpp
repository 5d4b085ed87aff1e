/*
 * Decides the main mute button's look, its action and its place. MainMuteFace::of turns the panic
 * state and theme into colours, texts and help; click toggles the engine's panic; mainMuteSlot
 * finds the MAIN bus among the shown slots; mainMuteRect fits the button into that strip's band
 * while the band lies wholly in view.
 */
#include "ui/console/MainMute.h"

#include <algorithm>

#include "engine/MixerEngine.h"
#include "engine/RouteID.h"
#include "ui/style/StandardColors.h"
#include "ui/console/ConsoleMetrics.h"

namespace quellor {

MainMuteFace MainMuteFace::of(bool panicked, ThemeMode theme) {
    const Palette p = palette(theme);
    const QColor red = standardRed(theme);
    MainMuteFace face;
    face.panicked = panicked;
    // Unlit, its letter reads as the strip buttons' do.
    face.text = panicked ? inkOnLit(theme) : p.textSecondary;
    // The red in full: the letter reads on it (at 85 % the dark ink does not).
    face.fill = panicked ? red : p.elevated;
    // Opacity 0 while panicked, so the widget draws no border over the red fill.
    face.border = withOpacity(red, panicked ? 0 : 0.5);
    face.accessibilityLabel = panicked ? QStringLiteral("Main muted. Unmute") : QStringLiteral("Mute the whole mix");
    face.help = panicked ? QStringLiteral("Unmute: bring the mix back exactly as it was")
                         : QStringLiteral("Mute: silence every channel (it works while the console is locked)");
    return face;
}

// Toggles from the state the face was built with: a face built panicked releases the panic.
void MainMuteFace::click(MixerEngine& engine) const { engine.setPanic(!panicked); }

std::optional<int> mainMuteSlot(const QStringList& slotIDs, int shownCount) {
    // A negative count is taken as zero, giving no slot, and a bus shown twice yields its last
    // slot: IDs [a, MAIN, b] with 2 shown give 1, with 1 shown none.
    const int index = int(slotIDs.mid(0, std::max(shownCount, 0)).lastIndexOf(RouteID::kMainBus));
    return index >= 0 ? std::optional(index) : std::nullopt;
}

std::optional<QRectF> mainMuteRect(const std::optional<QRectF>& band, const QRectF& visible) {
    if (!band) return std::nullopt;
    const bool inView = band->left() >= visible.left() && band->right() <= visible.right() &&
                        band->top() >= visible.top() && band->bottom() <= visible.bottom();
    // A band clipped by any edge of the visible rect gets no button.
    if (!inView) return std::nullopt;
    using M = ConsoleMetrics::MainMute;
    // Width never drops below zero, so a band narrower than both insets gives a zero-width button.
    const double width = std::max(0.0, band->width() - 2 * M::kSideInset);
    const QPointF centre = band->center();
    return QRectF(centre.x() - width / 2, centre.y() - M::kHeight / 2, width, M::kHeight);
}

}  // namespace quellor
