#pragma once
// Listens to what a sink of the private PipeWire plays: pw-record on the sink's monitor, 32-bit float
// frames read as they come. The test asks for the peak of each channel over the latest frames, or
// scans everything heard since a mark, or asks how loud one tone is in a span.
//
// Threads: the test's thread; call poll() (the fixture's waits do) to take in what arrived.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <vector>

namespace quellor::test {

class SinkProbe {
public:
    SinkProbe(const QProcessEnvironment& environment, const QString& sink, int channels);
    ~SinkProbe();

    void poll();
    // The recorder's process, whose stream the session manager may keep entries for.
    qint64 pid() const { return process_.processId(); }
    // The peak of `channel` over the latest `frames` frames (0 while fewer have arrived).
    float peak(int channel, int frames = 4800) const;
    std::size_t frames() const { return samples_.size() / std::size_t(channels_); }
    // Peaks of `channel` in consecutive blocks of `block` frames from frame `from` on.
    std::vector<float> blockPeaks(int channel, std::size_t from, int block) const;
    // The amplitude of a sine of `frequency` Hz on `channel` over `frames` frames from frame `from`
    // (0 while fewer have arrived): one player's tone among others of other frequencies. Exact for
    // a whole number of cycles in the span.
    float toneLevel(int channel, std::size_t from, int frames, double frequency) const;

private:
    QProcess process_;
    int channels_;
    QByteArray pending_;
    std::vector<float> samples_;
};

}  // namespace quellor::test
