/*
 * Records a sink's monitor through parec into a file and measures stretches of it. Start has to
 * succeed first; from then on the file grows by itself, Position derives a sample count from its
 * size and Read loads the samples between two such counts. The free functions work on those
 * samples alone: HasTone combines Level and TonePower, IsSilent uses Level.
 */
#include "tests/support/ToneProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cmath>
#include <numbers>

namespace testsupport {

// m_dir is declared before m_file, so the folder exists when the path is formed.
ToneRecorder::ToneRecorder() : m_file(m_dir.filePath(QStringLiteral("monitor.raw"))) { }

// parec gets three seconds to end by itself before it is killed. This happens ahead of the
// members' destruction, so the process is stopped before m_dir removes the folder it writes to.
ToneRecorder::~ToneRecorder()
{
    if (m_parec && m_parec->state() != QProcess::NotRunning) {
        m_parec->terminate();
        if (!m_parec->waitForFinished(3000)) {
            m_parec->kill();
            m_parec->waitForFinished(3000);
        }
    }
}

QString ToneRecorder::Start()
{
    const QString sink = qEnvironmentVariable("REELMOND_NULL_SINK");
    if (sink.isEmpty())
        return QStringLiteral("REELMOND_NULL_SINK is not set: not inside the test bed");
    if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        return QStringLiteral("parec is not installed");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder for the recording");

    // Straight into a file: a pipe nobody reads while a clip plays would fill up and stall.
    m_parec = std::make_unique<QProcess>();
    m_parec->setStandardOutputFile(m_file);
    m_parec->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_parec->start(QStringLiteral("parec"),
                   { QStringLiteral("--device=%1.monitor").arg(sink), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                     QStringLiteral("--rate=%1").arg(SampleRate),
                     QStringLiteral("--latency-msec=50") });
    if (!m_parec->waitForStarted(5000))
        return QStringLiteral("parec did not start: ") + m_parec->errorString();
    // The null sink's monitor delivers silence when nothing plays, so samples arrive as soon
    // as the recording runs.
    QElapsedTimer waited;
    waited.start();
    while (Position() == 0) {
        if (m_parec->state() == QProcess::NotRunning)
            return QStringLiteral("parec ended at once (exit code %1)").arg(m_parec->exitCode());
        if (waited.elapsed() > 10000)
            return QStringLiteral("parec recorded nothing within 10 s");
        QThread::msleep(10);
    }
    return { };
}

int64_t ToneRecorder::Position() const
{
    // The division drops a sample of which only one byte has been written yet.
    return QFileInfo(m_file).size() / int64_t(sizeof(int16_t));
}

Samples ToneRecorder::Read(int64_t from, int64_t to) const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return { };
    const int64_t available = file.size() / int64_t(sizeof(int16_t));
    // With 100 samples available, Read(90, 200) is cut to the last 10 and Read(100) gives none.
    if (to < 0 || to > available)
        to = available;
    if (from < 0 || from >= to)
        return { };
    Samples samples(size_t(to - from));
    file.seek(from * int64_t(sizeof(int16_t)));
    const qint64 bytes = qint64(samples.size() * sizeof(int16_t));
    // A short read gives no samples at all rather than a tail of zeros that would pass for
    // silence.
    if (file.read(reinterpret_cast<char*>(samples.data()), bytes) != bytes)
        return { };
    return samples;
}

// The loop keeps just two running values, and the power follows from them without complex numbers.
// For a steady tone the result still grows with the number of samples, so compare only results
// from equally long stretches.
double TonePower(const Samples& samples, double hz)
{
    if (samples.empty())
        return 0;
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / ToneRecorder::SampleRate);
    double previous = 0, beforePrevious = 0;
    for (const int16_t sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious
        - coefficient * previous * beforePrevious;
    return power / double(samples.size());
}

double Level(const Samples& samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    // Summed as double because the squares, up to 2^30 each, would soon overflow an int.
    for (const int16_t sample : samples)
        sum += double(sample) * sample;
    return std::sqrt(sum / double(samples.size()));
}

bool HasTone(const Samples& samples, double hz)
{
    // Sampled over at least a tenth of a second, so that the neighbours are resolved.
    if (samples.size() < size_t(ToneRecorder::SampleRate / 10) || Level(samples) < 300)
        return false;
    const double tone = TonePower(samples, hz);
    // For 1000 Hz the neighbours are about 769 and 1300 Hz. Noise spread over the spectrum raises
    // them along with the tone, so loudness alone does not pass.
    const double neighbours = (TonePower(samples, hz / 1.3) + TonePower(samples, hz * 1.3)) / 2;
    return tone > 20 * neighbours;
}

bool IsSilent(const Samples& samples)
{
    // An empty stretch has level 0 and counts as silent, so check that samples were read. Levels
    // from 100 up to 300 are neither silent nor a tone.
    return Level(samples) < 100;
}

} // namespace testsupport
