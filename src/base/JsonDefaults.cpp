#include "base/JsonDefaults.h"

#include "base/Logger.h"

namespace quellor {

namespace {
const Logger& log() {
    static const Logger logger(QStringLiteral("JSONDefaults"));
    return logger;
}
}  // namespace

std::optional<QJsonValue> JsonDefaults::loadValue(const QString& key, const UserDefaults& defaults) {
    auto data = defaults.dataValue(key);
    if (!data) {
        // A hand-edited file may hold the mix as a plain dictionary: it reads as absent, and says so.
        defaults.noteValueOfAnotherType(key, "data");
        return std::nullopt;
    }
    return json::parseValue(*data);
}

bool JsonDefaults::saveValue(const QJsonValue& value, const QString& key, UserDefaults& defaults) {
    auto data = json::encodeValue(value);
    if (!data) {
        log().error("Failed to encode %s; not persisted", qPrintable(key));
        return false;
    }
    defaults.setData(key, *data);
    return true;
}

}  // namespace quellor
