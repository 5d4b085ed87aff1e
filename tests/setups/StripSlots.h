#pragma once
// A setup's strip slots as the tests write them: the slots named, then empty ones up to the count.
#include <QStringList>

namespace quellor::test {

inline QStringList stripSlots(QStringList ids, int count = 16) {
    while (ids.size() < count) ids << QString();
    return ids;
}

}  // namespace quellor::test
