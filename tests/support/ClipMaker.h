#pragma once

#include <QSize>
#include <QString>

// Test clips made by tools/make-clip (path in REELMOND_MAKE_CLIP): solid colour, four
// quarters, a moving pattern or a fine chart, progressive or interlaced, steady tone.
namespace testsupport {

// Dvd: a program stream as DVD authoring writes it (6 Mb/s, a 1835 KB buffer, 224 kb/s MP2).
enum class Container { Program, ProgramAc3, Dvd, Transport, Elementary, SoundOnly };
// Solid: the colour over the whole frame. Quadrants: four quarters, clockwise from the top
// left QuadrantColours (the colour option is not used), to see where the picture lands.
// Moving: a test pattern that changes from frame to frame. Chart: fine detail (a zone plate
// with text) panning slowly, to see how faithfully the picture is scaled. Numbered: each
// picture's number (of an interlaced clip: each field's) as eight upright stripes, bit 0
// leftmost, white for a set bit (counts on modulo 256).
enum class Picture { Solid, Quadrants, Moving, Chart, Numbered };
inline constexpr unsigned QuadrantColours[4] = { 0xc02020, 0x20c020, 0xc0c0c0, 0x2020c0 };

struct ClipOptions {
    QSize size { 320, 240 };
    double seconds = 1.0;
    QString colour = QStringLiteral("#2040d0"); // a name or #rrggbb
    int toneHz = 0;                             // 0: no sound stream
    QString rate = QStringLiteral("25");        // frames per second
    Container container = Container::Program;
    Picture picture = Picture::Solid;
    // Interlaced, top field first, each field a different instant of the picture.
    bool interlaced = false;
    // Soft telecine (rate 30000/1001, Program or Elementary): film-rate pictures coded
    // progressive, flagged to be shown as 3:2 fields.
    bool pulldown = false;
};

// Why clips cannot be made here (no make-clip, no ffmpeg), or empty when they can. Tests
// QSKIP with it.
QString ClipMakerMissing();

// Writes the clip to path and returns path. On failure records a test failure with
// make-clip's message and returns an empty string.
QString MakeClip(const QString& path, const ClipOptions& options = { });

} // namespace testsupport
