#pragma once

#include <QSize>
#include <QString>

// Test clips made by tools/make-clip (path in REELMOND_MAKE_CLIP): solid colour, steady tone.
namespace testsupport {

enum class Container { Program, ProgramAc3, Transport, Elementary, SoundOnly };

struct ClipOptions {
    QSize size { 320, 240 };
    double seconds = 1.0;
    QString colour = QStringLiteral("#2040d0"); // a name or #rrggbb
    int toneHz = 0;                             // 0: no sound stream
    QString rate = QStringLiteral("25");        // frames per second
    Container container = Container::Program;
};

// Why clips cannot be made here (no make-clip, no ffmpeg), or empty when they can. Tests
// QSKIP with it.
QString ClipMakerMissing();

// Writes the clip to path and returns path. On failure records a test failure with
// make-clip's message and returns an empty string.
QString MakeClip(const QString& path, const ClipOptions& options = { });

} // namespace testsupport
