#include "Glyphs.h"

#include "Quantize.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>

namespace skingen {

namespace {

constexpr QRgb Black = 0xff000000u;
constexpr int Size = 30;
const QPointF Centre(15, 15);

void PaintFace(QPainter& p)
{
    // Rim: bright where the light comes from (upper left), dark on the far side.
    QLinearGradient rim(QPointF(4, 4), QPointF(26, 26));
    rim.setColorAt(0, QColor(236, 236, 236));
    rim.setColorAt(0.5, QColor(150, 150, 150));
    rim.setColorAt(1, QColor(52, 52, 52));
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawEllipse(Centre, 13.5, 13.5);

    // The face, gently domed.
    QRadialGradient face(QPointF(12, 11.5), 14);
    face.setColorAt(0, QColor(204, 204, 204));
    face.setColorAt(0.7, QColor(164, 164, 164));
    face.setColorAt(1, QColor(128, 128, 128));
    p.setBrush(face);
    p.drawEllipse(Centre, 11, 11);
}

// A triangle pressed into the face: dark grey, with the light catching its lower right edge.
void PaintTriangle(QPainter& p, const QPolygonF& triangle)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 226, 226));
    p.drawPolygon(triangle.translated(0.8, 0.8));
    QLinearGradient shade(triangle.boundingRect().topLeft(), triangle.boundingRect().bottomRight());
    shade.setColorAt(0, QColor(44, 44, 44));
    shade.setColorAt(1, QColor(88, 88, 88));
    p.setBrush(shade);
    p.drawPolygon(triangle);
}

void PaintRedDisc(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 18, 16));
    p.drawEllipse(Centre, 6, 6);
    QRadialGradient lamp(Centre - QPointF(1.8, 1.8), 6.5);
    lamp.setColorAt(0, QColor(255, 150, 130));
    lamp.setColorAt(0.35, QColor(228, 44, 32));
    lamp.setColorAt(1, QColor(140, 16, 12));
    p.setBrush(lamp);
    p.drawEllipse(Centre, 5.2, 5.2);
}

} // namespace

QImage PaintGlyph(Glyph glyph)
{
    QImage image(Size, Size, QImage::Format_RGB32);
    image.fill(Black);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        PaintFace(p);
        // Triangles sit with their centroid on the face's centre.
        switch (glyph) {
        case Glyph::Quit:
            PaintRedDisc(p);
            break;
        case Glyph::Open:
            PaintTriangle(p, QPolygonF({ { 15, 8.5 }, { 21.5, 18.25 }, { 8.5, 18.25 } }));
            break;
        case Glyph::Previous:
            PaintTriangle(p, QPolygonF({ { 8.5, 15 }, { 18.25, 8.5 }, { 18.25, 21.5 } }));
            break;
        case Glyph::Next:
            PaintTriangle(p, QPolygonF({ { 21.5, 15 }, { 11.75, 8.5 }, { 11.75, 21.5 } }));
            break;
        }
    }
    // Antialiased edge pixels may come out as near-black; those outside the face's disc become
    // transparent black, those on it stay visible but never pure black.
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const double dx = x + 0.5 - Centre.x(), dy = y + 0.5 - Centre.y();
            const QRgb c = image.pixel(x, y);
            if (dx * dx + dy * dy > 13.0 * 13.0) {
                if (qGray(c) < 24)
                    image.setPixel(x, y, Black);
            } else if (c == Black) {
                image.setPixel(x, y, qRgb(8, 8, 8));
            }
        }
    return ToIndexed8(image, { Black });
}

} // namespace skingen
