#pragma once

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <vector>

class QProcess;

// Listens to what the test bed's null sink plays (its monitor, name in
// REELMOND_NULL_SINK), recorded by parec into a file, and finds tones in it.
namespace testsupport {

using Samples = std::vector<int16_t>; // mono, ToneRecorder::SampleRate per second

class ToneRecorder {
public:
    static constexpr int SampleRate = 44100;

    ToneRecorder();
    ~ToneRecorder(); // stops parec

    ToneRecorder(const ToneRecorder&) = delete;
    ToneRecorder& operator=(const ToneRecorder&) = delete;

    // Starts recording and waits until the first samples have arrived. Returns an empty
    // string, or why it could not start (no test bed, no parec); tests QSKIP with it.
    QString Start();

    // Samples recorded so far. Marks taken before and after an action bracket its sound
    // (give the recording's latency, about 50 ms, a margin).
    int64_t Position() const;

    // The samples from position from to position to (-1: all so far).
    Samples Read(int64_t from, int64_t to = -1) const;

private:
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<QProcess> m_parec;
};

// Power of the samples at frequency hz (Goertzel), per sample.
double TonePower(const Samples& samples, double hz);

// Root mean square level, 0 to 32768.
double Level(const Samples& samples);

// The tone at hz stands well above silence and at least 20 times above the neighbouring
// frequencies (a factor of 1.3 below and above).
bool HasTone(const Samples& samples, double hz);

// Nothing audible: the level stays below about -50 dBFS.
bool IsSilent(const Samples& samples);

} // namespace testsupport
