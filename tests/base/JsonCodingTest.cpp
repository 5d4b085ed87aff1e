/*
 * Tests that json::fromJson yields a value only when the JSON holds exactly the requested type
 * within its range, that a container fails as a whole on any bad element, and that encode and
 * decode round-trip scalar roots. The JsonDefaults tests then save and load these encodings
 * through a UserDefaults store, including what is logged for data that cannot be read or written.
 */
#include <QJsonArray>
#include <cmath>
#include <limits>

#include "TestEnvironment.h"
#include "base/JsonCoding.h"
#include "base/JsonDefaults.h"

namespace quellor {
namespace {

// Unwraps the result of json::parseValue with value(), so every literal passed here must be valid
// JSON.
QJsonValue parsed(const char* text) { return json::parseValue(text).value(); }

TEST(JsonCoding, ScalarsDecodeOnlyFromTheirOwnType) {
    EXPECT_EQ(json::fromJson<int>(parsed("2")), 2);
    // An integral double such as 2.0 is accepted, while 2.5 and 3000000000 (above the int maximum
    // of 2147483647) are rejected.
    EXPECT_EQ(json::fromJson<int>(parsed("2.0")), 2);
    EXPECT_EQ(json::fromJson<int>(parsed("2.5")), std::nullopt);
    EXPECT_EQ(json::fromJson<int>(parsed("3000000000")), std::nullopt);
    EXPECT_EQ(json::fromJson<int>(parsed("\"2\"")), std::nullopt);
    EXPECT_EQ(json::fromJson<int>(parsed("null")), std::nullopt);
    // 9007199254740993 is 2^53 + 1, which no double holds exactly, so this checks that qint64
    // keeps every digit.
    EXPECT_EQ(json::fromJson<qint64>(parsed("9007199254740993")), 9007199254740993LL);
    EXPECT_EQ(json::fromJson<bool>(parsed("1")), std::nullopt);
    EXPECT_EQ(json::fromJson<float>(parsed("0.1")), 0.1f);
    // 1e300 is far above the largest float (about 3.4e38).
    EXPECT_EQ(json::fromJson<float>(parsed("1e300")), std::nullopt);  // not read as infinity
    EXPECT_EQ(json::fromJson<QString>(parsed("5")), std::nullopt);
    EXPECT_EQ(json::fromJson<QDateTime>(parsed("1e20")), std::nullopt);
    // Lowercase text without braces matches the braced uppercase form, but a truncated UUID at the
    // next check is rejected.
    EXPECT_EQ(json::fromJson<QUuid>(parsed("\"e621e1f8-c36c-495a-93fc-0c247a3e6e5f\"")),
              QUuid("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"));
    EXPECT_EQ(json::fromJson<QUuid>(parsed("\"e621e1f8\"")), std::nullopt);
}

TEST(JsonCoding, OneBadElementFailsTheWholeContainer) {
    EXPECT_EQ(json::fromJson<std::vector<int>>(parsed("[1,2,3]")), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(json::fromJson<std::vector<int>>(parsed("[1,\"2\",3]")), std::nullopt);
    EXPECT_EQ(json::fromJson<QStringList>(parsed("[\"a\",null]")), std::nullopt);
    // An object where an array is expected fails, as does an array where a map is expected below.
    EXPECT_EQ(json::fromJson<std::vector<int>>(parsed("{}")), std::nullopt);
    using Map = QMap<QString, std::vector<float>>;
    EXPECT_EQ(json::fromJson<Map>(parsed(R"({"a":[0.5],"b":[]})")), (Map{{"a", {0.5f}}, {"b", {}}}));
    EXPECT_EQ(json::fromJson<Map>(parsed(R"({"a":[0.5],"b":[true]})")), std::nullopt);
    EXPECT_EQ(json::fromJson<Map>(parsed("[]")), std::nullopt);
}

TEST(JsonCoding, ScalarRootsRoundTrip) {
    EXPECT_EQ(json::encode(0.3f), QByteArray("0.3"));
    EXPECT_EQ(json::decode<float>("0.3"), 0.3f);
    EXPECT_EQ(json::encode(QString("a\"b")), QByteArray(R"("a\"b")"));
    EXPECT_EQ(json::decode<QString>(R"("a\"b")"), QString("a\"b"));
    // decode rejects a root of the wrong type and any trailing content after the value.
    EXPECT_EQ(json::decode<int>("[1]"), std::nullopt);
    EXPECT_EQ(json::decode<int>("1 2"), std::nullopt);
}

class JsonDefaultsTest : public test::QuellorTest {};

TEST_F(JsonDefaultsTest, LoadsWhatWasSavedAndNothingForMissingOrUndecodableData) {
    using Priorities = std::map<QString, QStringList>;
    const Priorities value{{"order", {"B", "A"}}, {"armed", {}}};
    EXPECT_TRUE(JsonDefaults::save(value, "devicePriority"));
    // The saved bytes are compact, with keys in the std::map's sorted order, so "armed" comes
    // before "order".
    EXPECT_EQ(defaults().dataValue("devicePriority"), QByteArray(R"({"armed":[],"order":["B","A"]})"));
    EXPECT_EQ(JsonDefaults::load<Priorities>("devicePriority"), value);

    EXPECT_EQ(JsonDefaults::load<Priorities>("absent"), std::nullopt);
    defaults().setData("garbage", "{not json");
    EXPECT_EQ(JsonDefaults::load<Priorities>("garbage"), std::nullopt);
    defaults().setData("otherShape", R"({"order":"B"})");
    EXPECT_EQ(JsonDefaults::load<Priorities>("otherShape"), std::nullopt);
    // Missing, unparsable and wrongly shaped data each load as absent without logging.
    EXPECT_TRUE(logs.records().empty());
    // Of another type: read as absent, and said once with its key.
    defaults().setString("notData", R"({"order":["B"]})");
    EXPECT_EQ(JsonDefaults::load<Priorities>("notData"), std::nullopt);
    // The repeated load adds no second record.
    EXPECT_EQ(JsonDefaults::load<Priorities>("notData"), std::nullopt);
    ASSERT_EQ(logs.records().size(), 1u);
    EXPECT_EQ(logs.records()[0].text, "Ignoring \"notData\": it holds text where data belongs");
}

TEST_F(JsonDefaultsTest, AValueWithANonFiniteNumberKeepsThePreviousBytesAndLogs) {
    UserDefaults other;
    JsonDefaults::save(std::vector<float>{0.5f}, "levels", other);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // With NaN or infinity anywhere inside, save returns false, leaves the earlier "[0.5]"
        // bytes in place and logs once per failure, giving two lines.
        EXPECT_FALSE(JsonDefaults::save(std::map<QString, std::vector<float>>{{"deep", {0.1f, bad}}}, "levels", other));
        EXPECT_EQ(other.dataValue("levels"), QByteArray("[0.5]"));
    }
    EXPECT_EQ(logs.count("Failed to encode levels; not persisted"), 2);
    EXPECT_TRUE(logs.contains("JSONDefaults", LogLevel::Error, "Failed to encode levels; not persisted"));
    EXPECT_FALSE(defaults().contains("levels"));  // the given defaults, not the standard ones
}

}  // namespace
}  // namespace quellor
