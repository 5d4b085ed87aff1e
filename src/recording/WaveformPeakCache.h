#pragma once
// The hidden waveform cache beside a recording, so that listing recent recordings does not decode
// every WAV file again: "." + the recording's name without its last extension + ".80avg.peaks",
// holding exactly 80 bytes (the averaged peaks), no header.
//
// A cache is used only when it is exactly 80 bytes and not older than its recording; otherwise the
// peaks are computed again and the cache rewritten (atomically). A failed write is silent.
//
// A take of hours takes long to read, so each is read once: peaks() keeps what it computed for the
// life of the process (for as long as the take keeps its size and date), so that a take whose cache
// cannot be written (a read-only folder) is not read at every listing, and a take being read by one
// thread is waited for by any other that asks for it, never read twice at once. A read can be
// stopped at once through its stop token (a newer take is to be read first, or the program quits):
// it then gives nothing, and nothing is cached; the next read of the same take (while it keeps its
// size and date) goes on from where it stopped.
//
// Threads: any (file work; keep it off the main thread).

#include <QString>

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

namespace quellor {

class WaveformPeakCache {
public:
    static constexpr int kBins = 80;

    static QString cachePath(const QString& recording);
    // The cached peaks when the cache is valid.
    static std::optional<std::vector<std::uint8_t>> load(const QString& recording);
    // Writes the cache; false when it could not be written.
    static bool store(const QString& recording, const std::vector<std::uint8_t>& peaks);
    // The peaks known without reading the take: from a valid cache, or read earlier in this run.
    static std::optional<std::vector<std::uint8_t>> known(const QString& recording);
    // The peaks known from this run or the cache, or freshly computed ones (then cached when not
    // empty). Empty when the take cannot be read or `stop` was requested before its peaks were known.
    static std::vector<std::uint8_t> peaks(const QString& recording, std::stop_token stop = {});
};

}  // namespace quellor
