#pragma once
// The pairing PIN that the companion app puts in front of every value address; stored under
// "companionPairingPIN". Threads: main thread only.

#include "remote/StoredCode.h"

namespace quellor {

class PairingPIN : public StoredCode {
public:
    static constexpr const char* kKey = "companionPairingPIN";
    explicit PairingPIN(UserDefaults& defaults) : StoredCode(defaults, QLatin1String(kKey)) {}
    const QString& pin() const { return code(); }
};

}  // namespace quellor
