/*
 * Reads drag text as an app payload, the id after kAppPrefix, or a slot payload, a strict integer
 * after kSlotPrefix.
 */
#include "ui/common/StripDragPayload.h"

#include <QMimeData>
#include <QRegularExpression>

namespace quellor {

namespace {

// A decimal integer: an optional sign, then one or more ASCII digits, within 64 bits.
std::optional<qint64> strictInteger(const QString& text) {
    // The anchored pattern must match the whole text, so "12abc" or " 3" fail; toLongLong then
    // fails on values beyond 64 bits, such as twenty nines.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

std::optional<StripDragPayload> StripDragPayload::parse(const QString& text) {
    if (text.startsWith(kAppPrefix)) {
        const QString id = text.mid(kAppPrefix.size());
        if (id.isEmpty()) return std::nullopt;
        return StripDragPayload{Kind::App, 0, id};
    }
    if (text.startsWith(kSlotPrefix)) {
        // Any 64-bit index parses, negative ones included; nothing here checks it against the
        // strip count.
        const auto index = strictInteger(text.mid(kSlotPrefix.size()));
        if (!index) return std::nullopt;
        return StripDragPayload{Kind::Slot, *index, {}};
    }
    return std::nullopt;
}

std::optional<QString> StripDragPayload::textOf(const QMimeData& mime) {
    // Mime data without text gives nothing rather than an empty string.
    if (!mime.hasText()) return std::nullopt;
    return mime.text();
}

}  // namespace quellor
