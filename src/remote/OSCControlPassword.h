#pragma once
// The control password that control surfaces put in front of commands; stored under
// "oscControlPassword". Threads: main thread only.

#include "remote/StoredCode.h"

namespace quellor {

class OSCControlPassword : public StoredCode {
public:
    static constexpr const char* kKey = "oscControlPassword";
    explicit OSCControlPassword(UserDefaults& defaults) : StoredCode(defaults, QLatin1String(kKey)) {}
    const QString& password() const { return code(); }
};

}  // namespace quellor
