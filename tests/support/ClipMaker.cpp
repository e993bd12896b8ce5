/*
 * Makes test clips by running an external tool whose path comes from an environment variable. The
 * options are turned into a command line, and the calling thread blocks until the tool ends. Tests
 * ask ClipMakerMissing first and skip with the reason it returns, because MakeClip itself records
 * a test failure when the tool cannot run.
 */
#include "tests/support/ClipMaker.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest/QTest>

namespace testsupport {

namespace {
QString MakeClipTool()
{
    return qEnvironmentVariable("REELMOND_MAKE_CLIP");
}

// The words the tool's --container option is given. The switch has no default, so a compiler with
// switch warnings on can point out an enumerator without a word.
QString ContainerName(Container container)
{
    switch (container) {
    case Container::Program: return QStringLiteral("ps");
    case Container::ProgramAc3: return QStringLiteral("ac3");
    case Container::Dvd: return QStringLiteral("dvd");
    case Container::Transport: return QStringLiteral("ts");
    case Container::Elementary: return QStringLiteral("es");
    case Container::SoundOnly: return QStringLiteral("sound");
    }
    return { };
}

QString PictureName(Picture picture)
{
    switch (picture) {
    case Picture::Solid: return QStringLiteral("solid");
    case Picture::Quadrants: return QStringLiteral("quadrants");
    case Picture::Moving: return QStringLiteral("moving");
    case Picture::Chart: return QStringLiteral("chart");
    case Picture::Numbered: return QStringLiteral("numbered");
    }
    return { };
}
} // namespace

// Empty when clips can be made, else the first obstacle found.
QString ClipMakerMissing()
{
    const QString tool = MakeClipTool();
    if (tool.isEmpty())
        return QStringLiteral("REELMOND_MAKE_CLIP is not set");
    if (!QFileInfo(tool).isExecutable())
        return QStringLiteral("make-clip is not executable: ") + tool;
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return QStringLiteral("ffmpeg is not installed");
    return { };
}

QString MakeClip(const QString& path, const ClipOptions& options)
{
    // Numbers are formatted independently of the locale: 0.4 seconds becomes "0.400".
    QStringList arguments {
        QStringLiteral("--size"),
        QStringLiteral("%1x%2").arg(options.size.width()).arg(options.size.height()),
        QStringLiteral("--length"), QString::number(options.seconds, 'f', 3),
        QStringLiteral("--colour"), options.colour,
        QStringLiteral("--tone"), QString::number(options.toneHz),
        QStringLiteral("--rate"), options.rate,
        QStringLiteral("--container"), ContainerName(options.container),
        QStringLiteral("--picture"), PictureName(options.picture),
    };
    if (options.interlaced)
        arguments << QStringLiteral("--interlace") << QStringLiteral("tff");
    if (options.pulldown)
        arguments << QStringLiteral("--pulldown");
    arguments << QStringLiteral("--") << path;
    QProcess maker;
    maker.start(MakeClipTool(), arguments);
    // False after 60 seconds, and also when the tool never started. A tool still running is killed
    // when maker is destroyed on return.
    const bool finished = maker.waitForFinished(60000);
    if (!finished || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0) {
        const QString message = QStringLiteral("make-clip failed for %1: %2 %3")
                                    .arg(path, maker.errorString(),
                                         QString::fromLocal8Bit(maker.readAllStandardError()));
        // qFail only records the failure and does not leave the test function, so callers have to
        // check for the empty path.
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        return { };
    }
    return path;
}

} // namespace testsupport
