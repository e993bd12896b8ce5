#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

// Broadcast recordings made by tools/make-recording (path in REELMOND_MAKE_RECORDING), what
// a player must show of each, and ffmpeg's own decode of them to compare with.
namespace testsupport {

// make-recording's description of a recording (see the head of the tool).
struct Recording {
    struct Part {
        int from = 0;
        int to = 0;
        int tone = -1; // Hz; 0 silence, -1 not checked
    };
    int frames = 0;
    double seconds = 0;
    int showFrom = 0;
    QList<QPair<int, int>> mayMiss; // [from, to)
    QList<Part> parts;
    QList<int> neverTones;
    QList<int> changes;
    QString reference; // ffmpeg's stream specifier of the picture
};

// Why recordings cannot be made here (no tool, no ffmpeg), or empty when they can.
QString RecordingMakerMissing();

// Writes the recording of kind to path. Records a test failure and returns nothing when it
// cannot.
std::optional<Recording> MakeRecording(const QString& kind, const QString& path);

// The number a picture carries in its top band: eight upright stripes, bit 0 leftmost, light
// for a set bit.
int FrameNumber(const QImage& picture);

// Pictures are compared at this size: the stretch over the viewer's area and ffmpeg's scale
// then differ in no detail that matters.
QImage ComparisonPicture(const QImage& picture);

using ReferencePictures = QMap<int, QImage>; // by number, at the comparison size

// ffmpeg's decode of the stream (specifier, e.g. "0:v:0") of path, each picture by its number
// (the first of a number); records a test failure and returns nothing when ffmpeg fails.
std::optional<ReferencePictures> DecodeReference(const QString& path, const QString& stream);

} // namespace testsupport
