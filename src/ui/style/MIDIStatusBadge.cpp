/*
 * Reads a control's MIDI state from the mapping manager for its route id and gives the badge's
 * text and colour. Learning is checked before any mapping.
 */
#include "ui/style/MIDIStatusBadge.h"

#include "remote/MIDIMappingManager.h"
#include "ui/style/StandardColors.h"

namespace quellor {

MIDIStatusBadge MIDIStatusBadge::of(const MIDIMappingManager& mappings, const QString& target) {
    if (mappings.learningTarget() == target) return {State::Learn, 0};
    if (auto cc = mappings.ccNumber(target)) return {State::Mapped, *cc};
    return {};
}

QString MIDIStatusBadge::text() const {
    switch (state) {
    case State::None: return QString();
    case State::Learn: return QStringLiteral("LEARN");
    // A mapped controller number 7 reads "CC7".
    case State::Mapped: return QStringLiteral("CC") + QString::number(ccNumber);
    }
    return QString();
}

QColor MIDIStatusBadge::color(ThemeMode theme, bool onDark) const {
    if (state == State::Learn) return onDark ? standardOrange(theme) : orangeText(theme);
    // A None badge also gets the mapping colour here; it has no text to show.
    return onDark ? brandOnDark() : palette(theme).brand;
}

}  // namespace quellor
