#include "SkinPicture.h"

#include "Quantize.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace skingen {

namespace {

constexpr QRgb Black = 0xff000000u;
constexpr QRgb Strip = 0xff1a1a1au; // RGB(26, 26, 26), the control strip's colour
constexpr QRgb Background = 0xff808080u;
constexpr QRgb FringeNear = 0xff3a3c40u;
constexpr QRgb FringeFar = 0xff5c5e62u;

constexpr int ScreenLeft = 28, ScreenTop = 36, ScreenRight = 741, ScreenBottom = 522;
constexpr int BandTop = 531, FootTop = 557;
const QRect StripRect(172, 531, 493, 35);

struct Colour {
    double r, g, b;
    Colour operator*(double k) const { return { r * k, g * k, b * k }; }
    Colour operator+(double d) const { return { r + d, g + d, b + d }; }
    QRgb ToRgb() const
    {
        auto c = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
        return qRgb(c(r), c(g), c(b));
    }
};

Colour Mix(Colour a, Colour b, double t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

double Smooth(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Distances from a pixel to the outline, per direction, for edge shading.
struct Edges {
    std::vector<int> top, bottom; // per column: first and last window row
    std::vector<int> left, right; // per row: first and last window column
    explicit Edges(const Outline& outline)
        : top(SkinWidth, SkinHeight)
        , bottom(SkinWidth, -1)
        , left(SkinHeight, -1)
        , right(SkinHeight, -1)
    {
        for (int y = 0; y < SkinHeight; ++y) {
            if (outline[y].empty())
                continue;
            left[y] = outline[y].front().first;
            right[y] = outline[y].back().last;
            for (const Span& s : outline[y])
                for (int x = s.first; x <= s.last; ++x) {
                    top[x] = std::min(top[x], y);
                    bottom[x] = std::max(bottom[x], y);
                }
        }
    }
};

QRegion ToRegion(const Outline& outline)
{
    QRegion region;
    for (const BandRect& r : BandRectangles(outline))
        region += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return region;
}

// The blue-grey housing: lit from the upper left, a broad rim along the top, the sides
// rounded off by a few pixels of highlight (left) and shade (right).
QRgb HousingPixel(const Edges& e, int x, int y)
{
    const double down = double(y) / BandTop;
    Colour c = Mix({ 72, 81, 99 }, { 45, 51, 64 }, down);
    const double across = (x - 389.0) / 387.0;
    c = c * (1.0 - 0.13 * across * across) * (1.0 + 0.05 * (1.0 - double(x) / SkinWidth));

    const int fromTop = y - e.top[x];
    const double light = 1.0 - 0.22 * double(x) / SkinWidth;
    if (fromTop == 0) {
        c = Colour { 104, 114, 134 } * light;
    } else if (fromTop <= 2) {
        c = Colour { 184, 193, 211 } * light * (fromTop == 1 ? 1.0 : 0.9);
    } else if (fromTop < 22) {
        const Colour rim = Colour { 132, 142, 162 } * light;
        c = Mix(rim, c, Smooth(3, 22, fromTop));
    }

    const int fromLeft = x - e.left[y];
    const int fromRight = e.right[y] - x;
    static const double LeftLift[] = { 38, 20, 8 };
    static const double RightShade[] = { 0.55, 0.72, 0.88 };
    if (fromLeft < 3)
        c = c + LeftLift[fromLeft];
    if (fromRight < 3)
        c = c * RightShade[fromRight];
    return c.ToRgb();
}

// The control band: dark, flat where the strip lies, its ends rounded like the housing's and
// its lower edge in shadow.
QRgb BandPixel(const Edges& e, int x, int y)
{
    Colour c { 26, 26, 26 };
    // Where the housing ends and the foot begins, a shadowed seam with a lit edge below it.
    const bool outsideStrip = x < StripRect.left() || x > StripRect.right();
    if (outsideStrip && y == FootTop - 1)
        c = { 15, 15, 16 };
    else if (outsideStrip && y == FootTop)
        c = { 40, 41, 44 };
    else if (outsideStrip && y == FootTop + 1)
        c = { 32, 33, 35 };
    const int fromBottom = e.bottom[x] - y;
    if (fromBottom < 4)
        c = Mix({ 11, 11, 12 }, c, fromBottom / 4.0);
    const int fromLeft = x - e.left[y];
    const int fromRight = e.right[y] - x;
    if (fromLeft == 0)
        c = { 52, 54, 58 };
    else if (fromLeft == 1)
        c = { 38, 39, 42 };
    if (fromRight == 0)
        c = { 12, 12, 13 };
    else if (fromRight == 1)
        c = { 18, 18, 19 };
    return c.ToRgb();
}

// The screen sits in a recess: the upper and left slopes face away from the light, the lower
// one catches it and reads as a thin light edge under the screen.
void PaintBezel(QPainter& p)
{
    const double oL = 14, oT = 22, oR = 756, oB = 530; // outer edge of the recess
    const double iL = ScreenLeft, iT = ScreenTop, iR = ScreenRight + 1, iB = ScreenBottom + 1;

    auto slope = [&p](const QPolygonF& shape, QPointF from, QPointF to, QColor a, QColor b) {
        QLinearGradient g(from, to);
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPolygon(shape);
    };
    slope(QPolygonF({ { oL, oT }, { oR, oT }, { iR, iT }, { iL, iT } }), { 0, oT }, { 0, iT },
        QColor(38, 43, 53), QColor(17, 19, 24));
    slope(QPolygonF({ { oL, oT }, { iL, iT }, { iL, iB }, { oL, oB } }), { oL, 0 }, { iL, 0 },
        QColor(44, 50, 61), QColor(22, 25, 31));
    slope(QPolygonF({ { oR, oT }, { oR, oB }, { iR, iB }, { iR, iT } }), { oR, 0 }, { iR, 0 },
        QColor(58, 66, 81), QColor(76, 85, 103));
    slope(QPolygonF({ { oL, oB }, { iL, iB }, { iR, iB }, { oR, oB } }), { 0, iB }, { 0, oB },
        QColor(128, 138, 156), QColor(74, 83, 100));

    // The crease where the front turns into the recess: a fine highlight along the top.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(112, 122, 142), 1));
    p.drawLine(QPointF(oL + 1, oT - 0.5), QPointF(oR - 1, oT - 0.5));
    p.setPen(QPen(QColor(34, 38, 47), 1));
    p.drawLine(QPointF(oL + 1, oB + 0.5), QPointF(oR - 1, oB + 0.5));
}

void PaintScreen(QImage& image)
{
    for (int y = ScreenTop; y <= ScreenBottom; ++y) {
        // The glass bulges a little on its left side, as a tube's face does.
        const int from = (y >= 262 && y <= 296) ? 26 : (y >= 240 && y <= 318) ? 27 : ScreenLeft;
        for (int x = from; x <= ScreenRight; ++x)
            image.setPixel(x, y, Black);
    }
}

// Speaker slots left of the strip: dark slits with a lit lower lip.
void PaintGrille(QPainter& p)
{
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 6; ++k) {
        const double y = 536 + 4 * k;
        QPainterPath slit;
        slit.addRoundedRect(QRectF(26, y, 132, 2), 1, 1);
        p.setBrush(QColor(9, 9, 10));
        p.drawPath(slit);
        p.setBrush(QColor(44, 45, 48));
        p.drawRect(QRectF(27, y + 2, 130, 1));
    }
}

// A small brushed-metal plate with the name, and a standby lamp, right of the strip.
void PaintBrandPlate(QPainter& p)
{
    const QRectF plate(672, 536, 70, 13);
    QLinearGradient metal(plate.topLeft(), plate.bottomLeft());
    metal.setColorAt(0, QColor(196, 199, 205));
    metal.setColorAt(0.5, QColor(150, 153, 160));
    metal.setColorAt(1, QColor(104, 107, 114));
    p.setPen(QPen(QColor(14, 14, 16), 1));
    p.setBrush(metal);
    p.drawRoundedRect(plate.adjusted(-0.5, -0.5, 0.5, 0.5), 2, 2);

    // Letters placed one by one on whole pixels: evenly spaced and crisp at this size.
    QFont font("DejaVu Sans");
    font.setPixelSize(8);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(font);
    const QString name = QStringLiteral("REELMOND");
    const QFontMetrics metrics(font);
    const int gap = 2;
    int width = -gap;
    for (QChar ch : name)
        width += metrics.horizontalAdvance(ch) + gap;
    int x = int(plate.center().x()) - width / 2;
    const int baseline = int(plate.top()) + 10;
    for (QChar ch : name) {
        p.setPen(QColor(228, 230, 234));
        p.drawText(QPoint(x, baseline + 1), QString(ch));
        p.setPen(QColor(30, 33, 40));
        p.drawText(QPoint(x, baseline), QString(ch));
        x += metrics.horizontalAdvance(ch) + gap;
    }

    const QPointF lamp(755, 542.5);
    QRadialGradient glow(lamp, 6);
    glow.setColorAt(0, QColor(170, 40, 30, 150));
    glow.setColorAt(1, QColor(170, 40, 30, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(lamp, 6, 6);
    QRadialGradient bulb(lamp - QPointF(0.7, 0.7), 2.4);
    bulb.setColorAt(0, QColor(255, 170, 150));
    bulb.setColorAt(0.5, QColor(220, 50, 35));
    bulb.setColorAt(1, QColor(120, 20, 15));
    p.setBrush(bulb);
    p.drawEllipse(lamp, 2.2, 2.2);
}

} // namespace

QImage PaintSkin(const Outline& outline)
{
    const Edges edges(outline);
    QImage image(SkinWidth, SkinHeight, QImage::Format_RGB32);
    image.fill(Background);
    for (int y = 0; y < SkinHeight; ++y)
        for (const Span& s : outline[y])
            for (int x = s.first; x <= s.last; ++x)
                image.setPixel(
                    x, y, y < BandTop ? HousingPixel(edges, x, y) : BandPixel(edges, x, y));

    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setClipRegion(ToRegion(outline));
        PaintBezel(p);
        PaintGrille(p);
        PaintBrandPlate(p);
        p.fillRect(StripRect, QColor::fromRgb(Strip));
    }
    PaintScreen(image);

    // A dark fringe just outside the outline, as a picture cut from a darker backdrop has.
    auto inside = [&outline](int x, int y) {
        if (y < 0 || y >= SkinHeight)
            return false;
        for (const Span& s : outline[y])
            if (x >= s.first && x <= s.last)
                return true;
        return false;
    };
    for (int y = 0; y < SkinHeight; ++y)
        for (int x = 0; x < SkinWidth; ++x) {
            if (inside(x, y))
                continue;
            if (inside(x - 1, y) || inside(x + 1, y) || inside(x, y - 1) || inside(x, y + 1))
                image.setPixel(x, y, FringeNear);
            else if (inside(x - 1, y - 1) || inside(x + 1, y - 1) || inside(x - 1, y + 1)
                || inside(x + 1, y + 1))
                image.setPixel(x, y, FringeFar);
            else
                image.setPixel(x, y, Background);
        }

    return ToIndexed8(image, { Black, Strip, Background, FringeNear, FringeFar });
}

} // namespace skingen
