/*
 * Gives 8 when the setting is missing, through integerOr's default, and for any other stored
 * value, through stripCountOf.
 */
#include "ui/common/StoredStripCount.h"

#include "base/UserDefaults.h"

namespace quellor {

int storedStripCount(const UserDefaults& defaults) {
    return stripCountOf(defaults.integerOr(QString::fromLatin1(kConsoleStripsKey), 8));
}

int stripCountOf(qint64 requested) { return requested == 8 || requested == 16 ? int(requested) : 8; }

}  // namespace quellor
