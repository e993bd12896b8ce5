// The skin at device pixel ratios other than 1: the outline's rectangles in device pixels
// leave no seam and no speck against the nearest-neighbour rule (device pixel X shows skin
// pixel floor(X / ratio)), and the picture follows the same rule, pixel-doubled at 2.

#include "ui/DeviceScale.h"
#include "ui/RegionData.h"

#include <QFile>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// Reads the mask from the source tree named by the environment variable, so the test needs that
// variable set. A file that can't be opened or parsed gives an empty list, which outline() treats
// as a failure.
std::vector<QRect> ShippedOutline()
{
    QFile file(qEnvironmentVariable("REELMOND_SOURCE_DIR") + QStringLiteral("/ui/assets/mask2.bin"));
    if (!file.open(QIODevice::ReadOnly))
        return { };
    const std::optional<ui::RegionData> region = ui::ParseRegionData(file.readAll());
    return region ? region->rects : std::vector<QRect> { };
}

// 1 where the rectangles cover a pixel, 0 elsewhere.
QImage Coverage(const std::vector<QRect>& rects, QSize size)
{
    QImage image(size, QImage::Format_Grayscale8);
    // A new QImage holds uninitialised pixels, so the background has to be written before 0 can
    // mean uncovered.
    image.fill(0);
    QPainter painter(&image);
    // The paint is opaque, so a pixel under two overlapping rectangles still reads 1. Empty
    // rectangles are passed over and leave no mark.
    for (const QRect& r : rects)
        if (!r.isEmpty())
            painter.fillRect(r, QColor(1, 1, 1));
    return image;
}

} // namespace

class TestDeviceScale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected edge is the first device pixel whose floor(X / ratio) reaches the logical
    // coordinate, which is the product rounded up, not to nearest: 1 at 1.25 gives 2.
    void edges_data()
    {
        QTest::addColumn<int>("logical");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("device");
        QTest::newRow("origin") << 0 << 1.5 << 0;
        QTest::newRow("ratio 1") << 13 << 1.0 << 13;
        QTest::newRow("half pixel goes up") << 1 << 1.5 << 2;
        QTest::newRow("quarter pixel goes up") << 1 << 1.25 << 2;
        QTest::newRow("whole pixel at 1.25") << 4 << 1.25 << 5;
        // The stored 1.1 is a hair above 1.1, so the exact product is just over 11. Rounding up
        // must still give 11, not 12.
        QTest::newRow("1.1 is not exact in binary") << 10 << 1.1 << 11;
        // 779 * 1.25 = 973.75, so the edge is 974.
        QTest::newRow("window width at 1.25") << 779 << 1.25 << 974;
        QTest::newRow("window height at 1.25") << 582 << 1.25 << 728;
        QTest::newRow("window width at 1.5") << 779 << 1.5 << 1169;
        QTest::newRow("window height at 1.5") << 582 << 1.5 << 873;
        QTest::newRow("window width at 2") << 779 << 2.0 << 1558;
        QTest::newRow("window height at 2") << 582 << 2.0 << 1164;
    }
    void edges()
    {
        QFETCH(int, logical);
        QFETCH(qreal, ratio);
        QFETCH(int, device);
        QCOMPARE(ui::DeviceEdge(logical, ratio), device);
    }

    void outline_data()
    {
        QTest::addColumn<qreal>("ratio");
        for (const qreal ratio : { 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 3.0 })
            QTest::newRow(qPrintable(QString::number(ratio))) << ratio;
    }
    void outline()
    {
        QFETCH(qreal, ratio);
        const std::vector<QRect> logical = ShippedOutline();
        // Without this check a missing mask would leave both images blank, and the comparison
        // below would pass with nothing tested.
        QVERIFY(!logical.empty());
        const QSize logicalSize(779, 582);
        // The size goes through the same rounding as the edges, so the last device pixel still
        // maps inside the skin: at 1.25 the width is 974, and 973 / 1.25 = 778.4 gives column 778.
        const QSize deviceSize(ui::DeviceEdge(779, ratio), ui::DeviceEdge(582, ratio));
        const std::vector<QRect> device = ui::ScaleRectsToDevice(logical, ratio);
        // Each logical rectangle keeps a counterpart; the scaling may neither merge nor drop any.
        QCOMPARE(device.size(), logical.size());

        const QImage want = Coverage(logical, logicalSize);
        const QImage got = Coverage(device, deviceSize);
        int holes = 0, specks = 0;
        QString first;
        for (int Y = 0; Y < deviceSize.height(); ++Y)
            for (int X = 0; X < deviceSize.width(); ++X) {
                // The small addend keeps a quotient that should be whole from dropping one pixel:
                // 11 over the stored 1.1 is just under 10. The other quotients at these ratios lie
                // much further from the next whole number, so it doesn't change them.
                const int x = int(std::floor(X / ratio + 1e-9));
                const int y = int(std::floor(Y / ratio + 1e-9));
                const bool inside = qGray(want.pixel(x, y)) != 0;
                const bool covered = qGray(got.pixel(X, Y)) != 0;
                // Only the first mismatch in row order is kept, in device coordinates, while the
                // counts run over the whole image.
                if (inside != covered && first.isEmpty())
                    first = QStringLiteral("%1,%2").arg(X).arg(Y);
                holes += inside && !covered;
                specks += covered && !inside;
            }
        QVERIFY2(holes == 0 && specks == 0,
                 qPrintable(QStringLiteral("%1 holes, %2 specks, first at %3")
                                .arg(holes).arg(specks).arg(first)));
    }

    void picture_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("columns"); // source column of each device column
        QTest::newRow("doubled") << 2.0 << QSize(6, 4) << QList<int> { 0, 0, 1, 1, 2, 2 };
        // The width is 3 * 1.5 = 4.5, rounded up to 5. Device columns 0 to 4 divided by 1.5 give
        // 0, 0.67, 1.33, 2 and 2.67, hence 0, 0, 1, 2, 2.
        QTest::newRow("1.5") << 1.5 << QSize(5, 3) << QList<int> { 0, 0, 1, 2, 2 };
        QTest::newRow("1.25") << 1.25 << QSize(4, 3) << QList<int> { 0, 0, 1, 2 };
        QTest::newRow("1") << 1.0 << QSize(3, 2) << QList<int> { 0, 1, 2 };
    }
    void picture()
    {
        QFETCH(qreal, ratio);
        QFETCH(QSize, size);
        QFETCH(QList<int>, columns);
        // 3 x 2 pixels, each its own colour.
        QImage source(3, 2, QImage::Format_RGB32);
        // Red depends only on the column (10, 50, 90) and green only on the row (20, 120), so a
        // wrong pixel shows which axis slipped.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                source.setPixel(x, y, qRgb(40 * x + 10, 100 * y + 20, 7));
        const QImage scaled = ui::ScaleImageToDevice(source, ratio);
        QCOMPARE(scaled.size(), size);
        // The result has to carry the ratio as well as the larger size, since Qt uses it to work
        // out the logical size when painting.
        QCOMPARE(scaled.devicePixelRatio(), ratio);
        for (int Y = 0; Y < size.height(); ++Y)
            for (int X = 0; X < size.width(); ++X) {
                // With two source rows, one edge is enough to pick the row: at 1.5 it is 2, so
                // device rows 0 and 1 show row 0 and row 2 shows row 1. The columns come from the
                // table instead, independent of DeviceEdge.
                const int y = ui::DeviceEdge(1, ratio) <= Y ? 1 : 0;
                QCOMPARE(scaled.pixel(X, Y), source.pixel(columns[X], y));
            }
    }
};

QTEST_GUILESS_MAIN(TestDeviceScale)
#include "tst_devicescale.moc"
