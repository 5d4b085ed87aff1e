// What a drag onto a console strip carries: only our two prefixes with a well-formed rest, and only
// as plain text.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QString>

#include "ui/common/StripDragPayload.h"

namespace quellor::test {
namespace {

// A drag's text is a payload only when it starts with one of the two exact lowercase prefixes and
// has a well-formed rest. A slot's rest is an optional sign and ASCII digits, so "+3" reads as 3
// and "007" as 7. A space, a trailing newline, a decimal point, a non-ASCII digit or a
// twenty-digit number each give no payload at all. An app's rest may be any non-empty text, even
// one that looks like a slot payload.
TEST(StripDragPayload, OnlyOurTwoPrefixesWithAWellFormedRestArePayloads) {
    using Kind = StripDragPayload::Kind;
    const std::pair<QString, std::optional<StripDragPayload>> cases[] = {
        {"vesk-slot:5", StripDragPayload{Kind::Slot, 5, {}}},
        {"vesk-slot:+3", StripDragPayload{Kind::Slot, 3, {}}},
        {"vesk-slot:-1", StripDragPayload{Kind::Slot, -1, {}}},
        {"vesk-slot:007", StripDragPayload{Kind::Slot, 7, {}}},
        {"vesk-slot:", std::nullopt},
        {"vesk-slot:-", std::nullopt},
        {"vesk-slot:abc", std::nullopt},
        {"vesk-slot: 5", std::nullopt},
        {"vesk-slot:5\n", std::nullopt},
        {"vesk-slot:5.0", std::nullopt},
        {"vesk-slot:٣", std::nullopt},  // a digit, but not an ASCII one
        {"vesk-slot:99999999999999999999", std::nullopt},
        {"vesk-app:com.example.player", StripDragPayload{Kind::App, 0, "com.example.player"}},
        {"vesk-app:vesk-slot:1", StripDragPayload{Kind::App, 0, "vesk-slot:1"}},
        {"vesk-app:", std::nullopt},
        {"Vesk-slot:1", std::nullopt},
        {"some text from another program", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(StripDragPayload::parse(text), expected) << qPrintable(text);

    // forSlot and forApp build text that parse reads back to the same index or bundle ID.
    EXPECT_EQ(StripDragPayload::parse(StripDragPayload::forSlot(12))->slotIndex, 12);
    EXPECT_EQ(StripDragPayload::parse(StripDragPayload::forApp("com.example.radio"))->bundleID, "com.example.radio");

    // textOf reads only the plain-text part of the mime data, so the same bytes stored under
    // another type give no text.
    QMimeData text;
    text.setText("vesk-slot:2");
    EXPECT_EQ(StripDragPayload::textOf(text), "vesk-slot:2");
    QMimeData binary;
    binary.setData("application/octet-stream", "vesk-slot:2");
    EXPECT_EQ(StripDragPayload::textOf(binary), std::nullopt);
}

}  // namespace
}  // namespace quellor::test
