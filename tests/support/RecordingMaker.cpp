/*
 * Runs two outside programs and turns what they write to standard output into values a test can
 * check. MakeRecording reads the recording tool's JSON into a Recording, whose reference field is
 * a stream specifier of the kind DecodeReference takes. DecodeReference has ffmpeg scale that
 * stream to the comparison size and files each picture under the number FrameNumber reads from its
 * stripes. ComparisonPicture brings any other picture to the same size and format, so that the two
 * can be compared pixel by pixel.
 */
#include "tests/support/RecordingMaker.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest/QTest>

namespace testsupport {

namespace {

// At this width each of the eight number stripes is 22 pixels wide, so a number is still readable
// after scaling.
constexpr QSize ComparisonSize(176, 120);

QString Tool()
{
    return qEnvironmentVariable("REELMOND_MAKE_RECORDING");
}

} // namespace

// The order matters: an unset variable is reported as such before its value is used as a file
// path.
QString RecordingMakerMissing()
{
    if (Tool().isEmpty())
        return QStringLiteral("REELMOND_MAKE_RECORDING is not set");
    if (!QFileInfo(Tool()).isExecutable())
        return QStringLiteral("make-recording is not executable: ") + Tool();
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return QStringLiteral("ffmpeg is not installed");
    return { };
}

std::optional<Recording> MakeRecording(const QString& kind, const QString& path)
{
    QProcess maker;
    maker.start(Tool(), { QStringLiteral("--"), kind, path });
    // An HD recording takes a few seconds of encoding, much longer on a loaded machine.
    const bool finished = maker.waitForFinished(240000);
    // Output that is no JSON object gives an empty object here, which the check below takes as a
    // failure even when the tool exits with 0.
    const QJsonObject description = QJsonDocument::fromJson(maker.readAllStandardOutput()).object();
    // The exit code means something only after a normal exit, so the status is tested before it.
    if (!finished || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0
        || description.isEmpty()) {
        // qFail records the failure but does not leave the function; the return below does.
        QTest::qFail(qPrintable(QStringLiteral("make-recording failed for %1: %2 %3")
                                    .arg(kind, maker.errorString(),
                                         QString::fromLocal8Bit(maker.readAllStandardError()))),
                     __FILE__, __LINE__);
        return std::nullopt;
    }
    Recording recording;
    recording.frames = description[QStringLiteral("frames")].toInt();
    recording.seconds = description[QStringLiteral("seconds")].toDouble();
    recording.showFrom = description[QStringLiteral("showFrom")].toInt();
    recording.reference = description[QStringLiteral("reference")].toString();
    for (const QJsonValue range : description[QStringLiteral("mayMiss")].toArray())
        recording.mayMiss.append({ range[0].toInt(), range[1].toInt() });
    // A part has to state -1 itself for its tone to go unchecked: an absent key reads as 0, which
    // means silence.
    for (const QJsonValue part : description[QStringLiteral("parts")].toArray())
        recording.parts.append({ part[QStringLiteral("from")].toInt(), part[QStringLiteral("to")].toInt(),
                                 part[QStringLiteral("tone")].toInt() });
    for (const QJsonValue tone : description[QStringLiteral("neverTones")].toArray())
        recording.neverTones.append(tone.toInt());
    for (const QJsonValue change : description[QStringLiteral("changes")].toArray())
        recording.changes.append(change.toInt());
    return recording;
}

// Gives 0 to 255, or -1 for a null picture. In a picture of 176 by 120 the samples lie in row 15
// at x = 11, 33, 55 and so on; light at 11 and 55 only sets bits 0 and 2, which makes 5.
int FrameNumber(const QImage& picture)
{
    if (picture.isNull())
        return -1;
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // The middle of a stripe is furthest from its edges, where scaling and compression mix
        // light with dark.
        const QPoint centre((2 * bit + 1) * picture.width() / 16, picture.height() / 8);
        if (qGray(picture.pixel(centre)) > 128)
            number |= 1 << bit;
    }
    return number;
}

QImage ComparisonPicture(const QImage& picture)
{
    return picture.scaled(ComparisonSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

std::optional<ReferencePictures> DecodeReference(const QString& path, const QString& stream)
{
    QProcess ffmpeg;
    // The "file:" prefix keeps a colon in the path from being read as a protocol, and -nostdin
    // keeps ffmpeg off the test's own input.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                   QStringLiteral("-nostdin"), QStringLiteral("-i"), QStringLiteral("file:") + path,
                   QStringLiteral("-map"), stream, QStringLiteral("-vf"),
                   QStringLiteral("scale=%1:%2:flags=area").arg(ComparisonSize.width()).arg(ComparisonSize.height()),
                   QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                   QStringLiteral("rgb24"), QStringLiteral("-") });
    const bool finished = ffmpeg.waitForFinished(120000);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    const qsizetype size = qsizetype(ComparisonSize.width()) * ComparisonSize.height() * 3;
    // Packed rgb24 takes 176 * 120 * 3 = 63360 bytes a picture, so a remainder means that the last
    // one was cut short.
    if (!finished || ffmpeg.exitCode() != 0 || bytes.isEmpty() || bytes.size() % size != 0) {
        QTest::qFail(qPrintable(QStringLiteral("ffmpeg does not decode %1: %2")
                                    .arg(path, QString::fromLocal8Bit(ffmpeg.readAllStandardError()))),
                     __FILE__, __LINE__);
        return std::nullopt;
    }
    ReferencePictures pictures;
    for (qsizetype at = 0; at < bytes.size(); at += size) {
        // This QImage only borrows the memory of bytes; the conversion to another format gives the
        // picture pixels of its own, which outlive the buffer.
        const QImage picture = QImage(reinterpret_cast<const uchar*>(bytes.constData() + at),
                                      ComparisonSize.width(), ComparisonSize.height(),
                                      ComparisonSize.width() * 3, QImage::Format_RGB888)
                                   .convertToFormat(QImage::Format_RGB32);
        const int number = FrameNumber(picture);
        // Eight bits give 256 numbers, so a longer stream must repeat some; later pictures of a
        // number are dropped.
        if (!pictures.contains(number))
            pictures.insert(number, picture);
    }
    return pictures;
}

} // namespace testsupport
