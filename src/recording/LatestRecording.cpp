/*
 * Lists the newest readable WAV recordings with their durations, formats take clocks and
 * durations, and reduces a recording to per-bin levels through libsndfile. PeakScan's State keeps
 * the open file, the read position and each bin's maximum, sum and count, so readBlock can resume
 * where the last call stopped, and result turns them into bytes. peaks() runs one scan to its end,
 * and waveformEnvelope works only on bytes already stored.
 */
#include "recording/LatestRecording.h"

#include <QFile>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "recording/RecordingRetention.h"

namespace quellor {

namespace {

// Opens for reading on construction and leaves file null when that fails. It is not copyable, so
// sf_close runs once per opened file.
struct SoundFile {
    explicit SoundFile(const QString& path) { file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info); }
    ~SoundFile() {
        if (file) sf_close(file);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    SF_INFO info{};
    SNDFILE* file = nullptr;
};

// A level already scaled to 0...255, rounded half away from zero.
std::uint8_t byteLevel(double scaled) {
    // For example, 127.5 rounds to 128, 300 clamps to 255 and -3 clamps to 0.
    return std::uint8_t(std::clamp(std::round(scaled), 0.0, 255.0));
}

}  // namespace

std::vector<LatestRecording::Info> LatestRecording::recordings(const QString& folder, int limit) {
    std::vector<Info> result;
    for (const auto& recording : RecordingRetention::list(folder, RecordingRetention::isWavName)) {
        // Checked before each entry, so a limit of 0 or less gives an empty list.
        if (int(result.size()) >= limit) break;
        // A file this small holds no more than a header (closeTake uses the same bound), so it is
        // skipped without being opened.
        if (recording.bytes <= 128) continue;
        SoundFile sound(recording.path);
        if (!sound.file || sound.info.samplerate <= 0) continue;
        // For example, 96000 frames at 48000 Hz give 2 seconds.
        const double duration = double(sound.info.frames) / sound.info.samplerate;
        if (duration <= 0) continue;
        result.push_back({recording.path, recording.date, duration});
    }
    return result;
}

QString LatestRecording::clockText(qint64 frames, double sampleRate) {
    // Truncates to whole seconds: 150000 frames at 48000 Hz is 3.125 s, which gives "00:03".
    const auto seconds = qint64(double(frames) / std::max(sampleRate, 1.0));
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

QString LatestRecording::durationText(double seconds) {
    // llround rounds half away from zero: 89.5 gives 90, which is "1:30".
    const long long total = std::max(0LL, std::llround(seconds));
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

struct LatestRecording::PeakScan::State {
    State(const QString& path, int bins, bool average) : sound(path), average(average) {
        // When any check fails, the vectors stay empty and readable stays false, so readBlock and
        // read return true at once and result gives nothing.
        if (bins < 1 || !sound.file || sound.info.frames <= 0 || sound.info.channels <= 0) return;
        readable = true;
        maximum.assign(size_t(bins), 0.0f);
        sum.assign(size_t(bins), 0.0);
        count.assign(size_t(bins), 0);
    }
    SoundFile sound;
    bool average;
    bool readable = false;
    bool ended = false;
    sf_count_t position = 0;
    std::vector<float> maximum;
    std::vector<double> sum;
    std::vector<qint64> count;
};

LatestRecording::PeakScan::PeakScan(const QString& file, int bins, bool average)
    : state_(std::make_unique<State>(file, bins, average)) {}
LatestRecording::PeakScan::~PeakScan() = default;
LatestRecording::PeakScan::PeakScan(PeakScan&&) noexcept = default;
LatestRecording::PeakScan& LatestRecording::PeakScan::operator=(PeakScan&&) noexcept = default;

bool LatestRecording::PeakScan::readBlock() {
    constexpr sf_count_t kBlockFrames = 65536;
    State& s = *state_;
    if (!s.readable || s.ended) return true;
    const sf_count_t total = s.sound.info.frames;
    const int channels = s.sound.info.channels;
    const qint64 bins = qint64(s.maximum.size());
    // Allocated for each block rather than held: a scan put aside keeps no buffer.
    std::vector<float> buffer(size_t(kBlockFrames * channels));
    // Once the position reaches the file's length, no read is made, and a got of 0 ends the scan.
    const sf_count_t got = s.position < total ? sf_readf_float(s.sound.file, buffer.data(), kBlockFrames) : 0;
    for (sf_count_t i = 0; i < got; ++i) {
        float level = 0;
        for (int ch = 0; ch < channels; ++ch) level = std::max(level, std::fabs(buffer[size_t(i * channels + ch)]));
        // Maps each frame to a bin in proportion to its place in the file: with 1000 frames and 10
        // bins, frame 999 gives 9.99, which truncates to bin 9. The min keeps rounding from
        // reaching bins.
        const auto bin = std::min(qint64(double(s.position + i) / double(total) * double(bins)), bins - 1);
        s.maximum[size_t(bin)] = std::max(s.maximum[size_t(bin)], level);
        s.sum[size_t(bin)] += level;
        ++s.count[size_t(bin)];
    }
    // A negative return from libsndfile does not move the position back.
    s.position += std::max<sf_count_t>(got, 0);
    // A read error part-way ends the scan with what was read.
    s.ended = got <= 0 || s.position >= total;
    return s.ended;
}

bool LatestRecording::PeakScan::read(std::stop_token stop) {
    for (;;) {
        // A file that cannot be read reports done even when a stop is pending.
        if (!state_->readable || state_->ended) return true;
        // Checked only between blocks, so the position stays at a block boundary and a later call
        // carries on from there.
        if (stop.stop_requested()) return false;
        readBlock();
    }
}

std::vector<std::uint8_t> LatestRecording::PeakScan::result() const {
    const State& s = *state_;
    if (!s.readable) return {};
    std::vector<std::uint8_t> result(s.maximum.size());
    for (size_t b = 0; b < result.size(); ++b) {
        if (s.average) {
            // A bin that got no frames, as when there are more bins than frames, stays 0.
            result[b] = s.count[b] > 0 ? byteLevel(s.sum[b] / double(s.count[b]) * 255.0) : 0;
        } else {
            result[b] = byteLevel(s.maximum[b] * 255.0f);
        }
    }
    return result;
}

std::vector<std::uint8_t> LatestRecording::peaks(const QString& file, int bins, bool average, std::stop_token stop) {
    PeakScan scan(file, bins, average);
    // A stopped scan returns nothing rather than peaks for part of the file.
    if (!scan.read(stop)) return {};
    return scan.result();
}

std::vector<double> LatestRecording::waveformEnvelope(const std::vector<std::uint8_t>& peaks, int bins) {
    if (bins < 1 || peaks.empty()) return {};
    const qint64 n = qint64(peaks.size());
    std::vector<double> mean(static_cast<size_t>(bins));
    for (qint64 b = 0; b < bins; ++b) {
        const qint64 lo = b * n / bins;
        const qint64 hi = (b + 1) * n / bins;
        const qint64 start = std::min(lo, n - 1);
        // Every bin takes at least one peak: with 3 peaks and 6 bins, bin 0 has lo = hi = 0 and
        // still reads peaks[0].
        const qint64 end = std::min(std::max(hi, lo + 1), n);
        double total = 0;
        for (qint64 i = start; i < end; ++i) total += peaks[size_t(i)];
        mean[size_t(b)] = total / double(std::max<qint64>(end - start, 1)) / 255.0;
    }
    std::vector<double> smooth(static_cast<size_t>(bins));
    for (int i = 0; i < bins; ++i) {
        smooth[size_t(i)] =
            (mean[size_t(std::max(i - 1, 0))] + 2 * mean[size_t(i)] + mean[size_t(std::min(i + 1, bins - 1))]) * 0.25;
    }
    // smooth is never empty here, because bins is at least 1.
    const double top = *std::max_element(smooth.begin(), smooth.end());
    if (top > 0) {
        for (double& v : smooth) v /= top;
    }
    return smooth;
}

}  // namespace quellor
