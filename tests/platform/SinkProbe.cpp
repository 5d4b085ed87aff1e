/*
 * Runs pw-record on a sink's monitor, writing raw 48 kHz float frames into a file in the probe's
 * temporary folder. poll() reads what was added since the previous poll and appends whole frames,
 * interleaved by channel, to samples_. peak, blockPeaks and toneLevel only read samples_, so they
 * see nothing that arrived after the last poll.
 */
#include "SinkProbe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace quellor::test {

SinkProbe::SinkProbe(const QProcessEnvironment& environment, const QString& sink, int channels, int quantum)
    : channels_(channels) {
    heard_.setFileName(folder_.filePath("heard.f32"));
    process_.setProcessEnvironment(environment);
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.setStandardOutputFile(heard_.fileName());
    process_.start("pw-record", {"--target", sink, "-P", "stream.capture.sink=true", "--rate", "48000", "--channels",
                                 QString::number(channels), "--format", "f32", "--latency", QString::number(quantum), "-"});
    process_.waitForStarted(5000);
}

SinkProbe::~SinkProbe() {
    process_.kill();
    process_.waitForFinished(5000);
}

void SinkProbe::poll() {
    // The file is opened on the first poll that manages it, and is read unbuffered so each readAll
    // returns what pw-record appended since the previous one.
    if (!heard_.isOpen() && !heard_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return;
    pending_ += heard_.readAll();
    const std::size_t frameBytes = std::size_t(channels_) * 4;
    // A partial frame waits in pending_: with 2 channels a frame is 8 bytes, so 20 pending bytes
    // give 16 bytes (4 samples) and keep 4.
    const std::size_t whole = std::size_t(pending_.size()) / frameBytes * frameBytes;
    if (whole == 0) return;
    const std::size_t old = samples_.size();
    samples_.resize(old + whole / 4);
    std::memcpy(samples_.data() + old, pending_.constData(), whole);
    pending_.remove(0, qsizetype(whole));
}

float SinkProbe::peak(int channel, int frames) const {
    const std::size_t have = this->frames();
    if (have < std::size_t(frames)) return 0.0f;
    float p = 0.0f;
    for (std::size_t f = have - std::size_t(frames); f < have; ++f)
        p = std::max(p, std::abs(samples_[f * std::size_t(channels_) + std::size_t(channel)]));
    return p;
}

std::vector<float> SinkProbe::blockPeaks(int channel, std::size_t from, int block) const {
    std::vector<float> peaks;
    // A trailing part shorter than a block is left out: 1000 frames from 0 in blocks of 256 give 3
    // peaks.
    for (std::size_t start = from; start + std::size_t(block) <= frames(); start += std::size_t(block)) {
        float p = 0.0f;
        for (std::size_t f = start; f < start + std::size_t(block); ++f)
            p = std::max(p, std::abs(samples_[f * std::size_t(channels_) + std::size_t(channel)]));
        peaks.push_back(p);
    }
    return peaks;
}

float SinkProbe::toneLevel(int channel, std::size_t from, int frames, double frequency) const {
    if (frames <= 0 || from + std::size_t(frames) > this->frames()) return 0.0f;
    // Goertzel: one bin of the discrete Fourier transform.
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / 48000.0);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t f = from; f < from + std::size_t(frames); ++f) {
        const double s0 = samples_[f * std::size_t(channels_) + std::size_t(channel)] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // For a sine of amplitude A over a whole number of cycles this magnitude is A*N/2, so
    // 2*sqrt(power)/N gives A back; at the recorder's 48000 rate, 4800 frames of 440 Hz hold
    // exactly 44 cycles.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return float(2.0 * std::sqrt(std::max(power, 0.0)) / frames);
}

}  // namespace quellor::test
