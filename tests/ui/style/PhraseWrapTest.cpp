// A short text in a narrow space breaks where a reader pauses, and never leaves a word alone.
#include <gtest/gtest.h>

#include "ui/style/PhraseWrap.h"

namespace quellor {
namespace {

// One unit a character: widths are counts, the cases read at a glance.
double characters(const QString& line) { return double(line.size()); }

TEST(PhraseWrap, PhrasesStayWholeAndALongPhraseBreaksEvenly) {
    const QString hint = "Drag a source here, or click + to choose one";
    struct Case {
        double room;
        QStringList lines;
    };
    const Case cases[] = {
        {44, {hint}},                                          // it fits: one line
        {30, {"Drag a source here,", "or click + to choose one"}},  // by phrase, not "… click +" / "to choose one"
        {24, {"Drag a source here,", "or click + to choose one"}},  // each phrase exactly fits
        // "or click + to choose" and "one" alone would be the greedy break: as even lines instead.
        {20, {"Drag a source here,", "or click +", "to choose one"}},
        {12, {"Drag a", "source here,", "or click", "+ to", "choose one"}},
        {3, {"Drag", "a", "source", "here,", "or", "click", "+", "to", "choose", "one"}},  // words wider than the room
    };
    for (const Case& c : cases)
        EXPECT_EQ(phraseLines(hint, c.room, characters), c.lines) << "room " << c.room;
}

TEST(PhraseWrap, SpacesDoNotCountAndNothingGivesNoLine) {
    EXPECT_EQ(phraseLines("  Save   first;  then   quit ", 11, characters), QStringList({"Save first;", "then quit"}));
    EXPECT_EQ(phraseLines("   ", 10, characters), QStringList());
}

}  // namespace
}  // namespace quellor
