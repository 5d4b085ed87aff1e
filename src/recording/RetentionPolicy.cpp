/*
 * Sorts the takes oldest first, invalid dates before every valid one, and picks them in that order
 * until the remaining total is within the cap.
 */
#include "recording/RetentionPolicy.h"

#include <algorithm>
#include <limits>

namespace quellor {

qint64 RetentionPolicy::sortKey(const QDateTime& date) {
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

QStringList RetentionPolicy::takesToDelete(std::vector<Take> takes, qint64 capBytes, const QString& keep) {
    QStringList ids;
    if (capBytes <= 0) return ids;
    std::stable_sort(takes.begin(), takes.end(),
                     [](const Take& a, const Take& b) { return sortKey(a.modified) < sortKey(b.modified); });
    qint64 total = 0;
    for (const Take& take : takes) total += take.bytes;
    for (auto it = takes.begin(); total > capBytes && it != takes.end(); ++it) {
        // Skipping `keep` leaves its bytes in the total, so a kept take larger than the cap makes
        // every other take go.
        if (!keep.isEmpty() && it->id == keep) continue;
        ids.append(it->id);
        total -= it->bytes;
    }
    return ids;
}

}  // namespace quellor
