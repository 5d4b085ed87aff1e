/*
 * Checks how setups files and single setups are read with json::decode and written with
 * MixSessionStore::encode and json::toJson, and checks the strip colour table. A fixed compact
 * file must read to known values and rewrite to the same bytes, and its indented form must read to
 * the same result. Table tests list which setup members and file roots decode, show that one bad
 * setup fails a whole file, and show that a non-finite level makes encoding fail. Palette tests
 * pin each colour and how indices wrap.
 */
#include <QJsonDocument>
#include <QJsonObject>

#include "SetupPrinting.h"
#include "TestEnvironment.h"
#include "setups/MixSessionStore.h"
#include "setups/StripPalette.h"

namespace quellor {
namespace {

// A setups file as the store writes it: one setup a line, compact, members sorted at every level
// (map keys too), floats as their shortest text, upper-case UUIDs, dates as seconds since 2001,
// optionals only when present, two setups sharing one name.
const QByteArray kWrittenFile = R"({"currentID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","sessions":[
{"createdAt":730987200.25,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","mainDeviceUID":"USB-1","mainLevel":0.1,"modifiedAt":730987290.25,"name":"Live","phonesLevel":0.7,"slots":["bus:main","","org.videolan.vlc"],"styles":{"bus:main":{},"org.videolan.vlc":{"color":9,"group":"Media","name":"Film"}},"volumes":{"com.spotify.client":{"cueVolume":1,"isCued":false,"isMuted":false,"outputDeviceUIDs":[],"volume":1},"org.videolan.vlc":{"cueVolume":0.3,"isCued":true,"isMuted":false,"outputDeviceUIDs":["USB-1","HDMI"],"volume":0.8}}},
{"createdAt":-0.001,"id":"00000000-0000-0000-0000-000000000001","modifiedAt":0,"name":"Live","slots":[],"volumes":{}}
]}
)";

// The same file as earlier versions wrote it, indented: it reads to the same setups.
const QByteArray kIndentedFile = R"({
    "currentID": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
    "sessions": [
        {
            "createdAt": 730987200.25,
            "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
            "mainDeviceUID": "USB-1",
            "mainLevel": 0.1,
            "modifiedAt": 730987290.25,
            "name": "Live",
            "phonesLevel": 0.7,
            "slots": [
                "bus:main",
                "",
                "org.videolan.vlc"
            ],
            "styles": {
                "bus:main": {
                },
                "org.videolan.vlc": {
                    "color": 9,
                    "group": "Media",
                    "name": "Film"
                }
            },
            "volumes": {
                "com.spotify.client": {
                    "cueVolume": 1,
                    "isCued": false,
                    "isMuted": false,
                    "outputDeviceUIDs": [
                    ],
                    "volume": 1
                },
                "org.videolan.vlc": {
                    "cueVolume": 0.3,
                    "isCued": true,
                    "isMuted": false,
                    "outputDeviceUIDs": [
                        "USB-1",
                        "HDMI"
                    ],
                    "volume": 0.8
                }
            }
        },
        {
            "createdAt": -0.001,
            "id": "00000000-0000-0000-0000-000000000001",
            "modifiedAt": 0,
            "name": "Live",
            "slots": [
            ],
            "volumes": {
            }
        }
    ]
}
)";

// Any change in member order, float text, UUID case or the omission of absent optionals makes the
// byte comparison below fail.
TEST(MixSessionCoding, AWrittenSetupsFileReadsBackAndRewritesByteForByte) {
    auto file = json::decode<MixSessionFile>(kWrittenFile);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->sessions.size(), 2u);
    const MixSession& live = file->sessions[0];
    EXPECT_EQ(file->currentID, QUuid("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    // 730987200.25 seconds after the start of 2001 is this instant, with the quarter second kept
    // as 250 ms.
    EXPECT_EQ(live.createdAt, QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0, 250), Qt::UTC));
    EXPECT_EQ(live.mainLevel, 0.1f);
    // Matching the JSON record, the aggregate gives volume 0.8, not muted, the two device UIDs in
    // order, cued, and cue volume 0.3.
    EXPECT_EQ(live.volumes.at("org.videolan.vlc"), (AppVolume{0.8f, false, {"USB-1", "HDMI"}, true, 0.3f}));
    EXPECT_EQ(live.styles->at("org.videolan.vlc"), (StripStyle{"Film", 9, "Media"}));
    // An empty style object reads as a default StripStyle, and the byte-for-byte rewrite shows it
    // is kept as {} rather than dropped.
    EXPECT_EQ(live.styles->at("bus:main"), StripStyle{});
    // Negative seconds count back from 2001: -0.001 is one millisecond before it.
    EXPECT_EQ(file->sessions[1].createdAt, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
    EXPECT_EQ(MixSessionStore::encode(*file), kWrittenFile);
    EXPECT_EQ(json::decode<MixSessionFile>(kIndentedFile), file);

    // One setup alone is written in the same form, at the root and without a wrapper.
    const QByteArray single = *MixSessionStore::encode(file->sessions[1]);
    EXPECT_EQ(json::decode<MixSession>(single), file->sessions[1]);
    EXPECT_TRUE(single.startsWith("{\n    \"createdAt\": -0.001,\n"));
}

TEST(MixSessionCoding, DecodeTable) {
    // A lower-case UUID is accepted on read, even though the writer emits upper case.
    const QByteArray id = R"("id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f")";
    // These are the six members every setup must have; each failing case below drops or breaks one
    // of them.
    const QByteArray required = id + R"(,"name":"Mix","createdAt":1,"modifiedAt":2,"volumes":{},"slots":[])";
    struct Case {
        QByteArray setup;  // the only setup of a file with no "currentID"
        bool decodes;
        const char* what;
    };
    // A null optional reads as absent, an unknown member is ignored, and the old single
    // outputDeviceUID inside a volume record still decodes. A required member written as null
    // fails.
    const Case cases[] = {
        {"{" + required + "}", true, "the required members alone"},
        {"{" + required + R"(,"mainDeviceUID":null,"mainLevel":null,"phonesLevel":null,"styles":null})", true,
         "optionals null"},
        {"{" + required + R"(,"tempo":120,"mainLevel":0.5})", true, "unknown member"},
        {"{" + required + R"(,"volumes":{"a":{"volume":0.5,"outputDeviceUID":"USB-1"}}})", true,
         "legacy per-application record inside"},
        {R"({"name":"Mix","createdAt":1,"modifiedAt":2,"volumes":{}})" "," + id + "}", false, "no slots"},
        {"{" + id + R"(,"name":"Mix","createdAt":1,"modifiedAt":2,"slots":[]})", false, "no volumes"},
        {"{" + id + R"(,"createdAt":1,"modifiedAt":2,"volumes":{},"slots":[]})", false, "no name"},
        {"{" + id + R"(,"name":"Mix","createdAt":1,"volumes":{},"slots":[]})", false, "no modifiedAt"},
        {"{" + required + R"(,"slots":null})", false, "null slots"},
        {R"({"id":"E621E1F8","name":"Mix","createdAt":1,"modifiedAt":2,"volumes":{},"slots":[]})", false,
         "short UUID"},
        {"{" + id + R"(,"name":"Mix","createdAt":"2024-03-01T12:00:00Z","modifiedAt":2,"volumes":{},"slots":[]})",
         false, "date as text"},
        {"{" + required + R"(,"mainLevel":"loud"})", false, "level as text"},
        {"{" + required + R"(,"slots":["bus:main",3]})", false, "a slot that is not text"},
        {"{" + required + R"(,"styles":{"bus:main":{"color":"red"}}})", false, "bad style inside"},
    };
    const QByteArray good = "{" + required + "}";
    for (const auto& c : cases) {
        // The bad setup is the second of two: it alone makes the whole file unreadable.
        auto file = json::decode<MixSessionFile>(R"({"sessions":[)" + good + "," + c.setup + "]}");
        EXPECT_EQ(file.has_value(), c.decodes) << c.what;
        if (!file) continue;
        // Index 1 is always the case under test, since the good setup comes first.
        const MixSession& s = file->sessions[1];
        // With no currentID in the text, the file's currentID stays empty.
        EXPECT_FALSE(file->currentID) << c.what;
        // Whether absent or written as null, each of these optionals comes back empty.
        EXPECT_FALSE(s.mainDeviceUID || s.phonesLevel || s.styles) << c.what;
        // Unknown members are not kept: the rewrite has only known ones.
        const QJsonObject rewritten = json::toJson(s).toObject();
        // mainLevel is allowed because the unknown-member case sets it; tempo from that case must
        // not reappear.
        for (const QString& key : rewritten.keys())
            EXPECT_TRUE(QStringList({"id", "name", "createdAt", "modifiedAt", "volumes", "slots", "mainLevel"})
                            .contains(key))
                << c.what << " " << key.toStdString();
    }
}

TEST(MixSessionCoding, FileRootCases) {
    struct Case {
        QByteArray text;
        bool decodes;
        const char* what;
    };
    // A currentID that names no listed setup still decodes, so the reader does not check it
    // against sessions. An empty string is not a UUID and fails, while null reads as absent.
    // sessions must be present and be an array, and trailing text fails.
    const Case cases[] = {
        {R"({"sessions":[]})", true, "no setups"},
        {R"({"currentID":"00000000-0000-0000-0000-000000000009","sessions":[]})", true, "current names no setup"},
        {R"({"currentID":null,"sessions":[]})", true, "null current"},
        {R"({"currentID":"","sessions":[]})", false, "empty current id"},
        {R"({"currentID":"00000000-0000-0000-0000-000000000009"})", false, "no sessions"},
        {R"({"sessions":{}})", false, "sessions not a list"},
        {R"([])", false, "not an object"},
        {R"({"sessions":[]} trailing)", false, "not JSON"},
    };
    for (const auto& c : cases) EXPECT_EQ(json::decode<MixSessionFile>(c.text).has_value(), c.decodes) << c.what;
}

TEST(MixSessionCoding, NonFiniteLevelIsNotEncodable) {
    MixSession s;
    s.mainLevel = std::numeric_limits<float>::quiet_NaN();
    // Both the single and the file encoder return nothing for a NaN level, so one unencodable
    // setup fails the whole file.
    EXPECT_FALSE(MixSessionStore::encode(s));
    EXPECT_FALSE(MixSessionStore::encode(MixSessionFile{std::nullopt, {s}}));
}

TEST(StripPalette, EightHuesAroundTheCircleSelectedModuloEight) {
    const auto& colors = StripPalette::colors();
    // Entry k has first component k/8, so entries step by 0.125, and the other three components
    // are fixed at 0.5, 0.88 and 1.0.
    for (int k = 0; k < StripPalette::kCount; ++k)
        EXPECT_EQ(colors[k], (StripColor{k / 8.0, 0.5, 0.88, 1.0})) << k;
    // color returns a reference into colors() and takes the index modulo 8 with a non-negative
    // remainder. So 9 gives 1, 16 gives 0 and -1 gives 7. INT_MIN gives 0 because -2^31 is a
    // multiple of 8, and INT_MAX, which is 2^31-1, gives 7.
    EXPECT_EQ(&StripPalette::color(9), &colors[1]);
    EXPECT_EQ(&StripPalette::color(16), &colors[0]);
    EXPECT_EQ(&StripPalette::color(-1), &colors[7]);
    EXPECT_EQ(&StripPalette::color(std::numeric_limits<int>::min()), &colors[0]);
    EXPECT_EQ(&StripPalette::color(std::numeric_limits<int>::max()), &colors[7]);
}

}  // namespace
}  // namespace quellor
