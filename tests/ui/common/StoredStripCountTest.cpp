// How many strips the console shows, read from the stored setting.
#include <gtest/gtest.h>

#include <QVariant>

#include "base/UserDefaults.h"
#include "ui/common/StoredStripCount.h"

namespace quellor::test {
namespace {

TEST(StoredStripCount, OnlyEightOrSixteenCount) {
    UserDefaults store;
    EXPECT_EQ(storedStripCount(store), 8);
    const std::pair<QVariant, int> cases[] = {{8, 8}, {16, 16}, {0, 8}, {12, 8}, {32, 8}, {-8, 8},
                                              {QString("sixteen"), 8}, {true, 8}};
    for (const auto& [stored, count] : cases) {
        store.setValue(kConsoleStripsKey, stored);
        EXPECT_EQ(storedStripCount(store), count) << qPrintable(stored.toString());
    }
}

}  // namespace
}  // namespace quellor::test
