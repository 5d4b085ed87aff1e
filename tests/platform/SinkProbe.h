#pragma once
// Listens to what a sink of the private PipeWire plays: pw-record on the sink's monitor, 32-bit float
// frames read as they come. The test asks for the peak of each channel over the latest frames, or
// scans everything heard since a mark, or asks how loud one tone is in a span.
//
// pw-record writes into a file of the probe's, never into a pipe: it writes from its realtime
// thread, and a pipe that a test on a busy machine reads too seldom fills within tens of
// milliseconds (a 6-channel one within 55 ms), blocks it, and what the sink plays meanwhile would be
// lost from the probe, though the sink played it.
//
// Threads: the test's thread; call poll() (the fixture's waits do) to take in what arrived.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace quellor::test {

class SinkProbe {
public:
    // The frames the recorder asks its graph to run at (its node.latency): the device's graph runs at
    // the smallest any node there asks. 256 frames (5.3 ms) show a sound's first cycle where it went;
    // a test that reads steady levels asks the desktop's usual 1024, which a busy machine keeps
    // without dropouts (at 256 frames two busy cores drop most cycles, with or without the program).
    static constexpr int kFineQuantum = 256, kDesktopQuantum = 1024;

    SinkProbe(const QProcessEnvironment& environment, const QString& sink, int channels, int quantum = kFineQuantum);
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
    QTemporaryDir folder_;
    QFile heard_;  // what pw-record wrote, read on from where the last poll stopped
    QProcess process_;
    int channels_;
    QByteArray pending_;
    std::vector<float> samples_;
};

}  // namespace quellor::test
