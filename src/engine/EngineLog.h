#pragma once
// The logger of the engine's parts: the engine itself, its mixes, outputs, recording, taps and the
// companion's feeds write their lines under one category, "MixerEngine", where they have always been
// looked for.

#include "base/Logger.h"

namespace quellor {

inline const Logger engineLog{QStringLiteral("MixerEngine")};

}  // namespace quellor
