/*
 * Builds the source grid's tiles and the texts a tile shows or speaks for its strip state. The
 * monitor overload feeds the header's template with the monitor's application list and its icon
 * lookup. The three I/O tiles are built once and shared. The help, hint, description and
 * accessible-name functions each branch on whether the source has a fader number, and the
 * description puts a silent-source prefix before the hint.
 */
#include "ui/panels/SourceTile.h"

#include "audio/AudioProcessMonitor.h"
#include "engine/RouteID.h"

namespace quellor {

std::vector<SourceTile> appSourceTiles(const AudioProcessMonitor& monitor) {
    // The lambda holds the monitor by reference, and the template calls it only inside its loop,
    // so the reference never outlives this call.
    return appSourceTiles(monitor.apps(), [&](const AudioApp& app) { return monitor.icon(app); });
}

const std::vector<SourceTile>& ioSourceTiles() {
    // A function-local static is built on the first call and returned by reference, so every
    // caller sees the same three tiles. Their empty icon field makes the widget draw the symbol.
    static const std::vector<SourceTile> tiles{
        {RouteID::kMainBus, QStringLiteral("MAIN"), {}, QStringLiteral("hifispeaker.fill"), false},
        {RouteID::kPhonesBus, QStringLiteral("PHONES"), {}, QStringLiteral("headphones"), false},
        {RouteID::kSystemInput, QStringLiteral("INPUT"), {}, QStringLiteral("mic.fill"), false},
    };
    return tiles;
}

QString sourceTileHelp(std::optional<int> faderNumber) {
    if (!faderNumber) return QStringLiteral("Drag onto a fader, or click to use the first free one.");
    return QStringLiteral("On fader %1. Drag onto another fader to move it there.").arg(*faderNumber);
}

QString sourceTileHint(std::optional<int> faderNumber, std::optional<int> freeStrip) {
    if (faderNumber) return QStringLiteral("The menu key offers to take it off strip %1").arg(*faderNumber);
    // freeStrip is 0-based but shown 1-based: strip index 0 reads as "strip 1". A fader number is
    // already 1-based and is shown as it is.
    if (freeStrip) return QStringLiteral("Activate to put it on the first free fader, strip %1").arg(*freeStrip + 1);
    return QStringLiteral("Every strip is taken: empty one to put it on the console");
}

QString sourceTileDescription(const SourceTile& tile, std::optional<int> faderNumber, std::optional<int> freeStrip) {
    const QString hint = sourceTileHint(faderNumber, freeStrip);
    // A silent tile gets a fixed sentence before the hint. A playing tile gets the hint alone.
    return tile.silent ? QStringLiteral("Plays nothing now. ") + hint : hint;
}

QString sourceTileAccessibleName(const QString& name, std::optional<int> faderNumber) {
    if (!faderNumber) return QStringLiteral("Source %1, not on a strip").arg(name);
    // One pass over the pattern: a name holding "%2" stays as it is.
    return QStringLiteral("Source %1, strip %2").arg(name, QString::number(*faderNumber));
}

}  // namespace quellor
