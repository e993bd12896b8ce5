#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <vector>

// Measures of how faithfully a picture shows a reference: the luma of RGB pictures compared
// with SSIM (11-tap Gaussian window, the usual constants), and the line-to-line difference
// energy that combing of an interlaced picture drives up.
namespace testsupport {

struct Luma {
    int width = 0;
    int height = 0;
    std::vector<double> samples; // BT.601 weights of R, G, B, 0 to 255, row by row

    double At(int x, int y) const { return samples[size_t(y) * size_t(width) + size_t(x)]; }
};

Luma LumaOf(const QImage& image);

// The mean SSIM of a against b (the same size), 1 for equal pictures; -1 when the sizes differ.
double Ssim(const Luma& a, const Luma& b);

// The mean square difference between each line and the next.
double LineDifferenceEnergy(const Luma& luma);

// Frame index of clip (0 the first) scaled to size by ffmpeg's lanczos filter, as RGB; a null
// image after recording a test failure.
QImage LanczosReference(const QString& clip, QSize size, int index = 0);

// The first count frames of clip (fewer when it has fewer), each scaled as LanczosReference
// scales one; an empty list after recording a test failure.
QList<QImage> LanczosReferences(const QString& clip, QSize size, int count);

} // namespace testsupport
