// The generator's pictures against what the window needs of them: the skin's black screen
// holds the video area and fills the window region exactly where the region says, and each
// button glyph is an opaque face on a transparent black surround with its symbol. The region
// data itself is checked where the viewer reads it (tests/unit/tst_regiondata).

#include "ui/RegionData.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestSkinPictures : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_out;
    QRegion m_region;

    QString GeneratedPath(const QString& name) const { return m_out.filePath(name); }

private Q_SLOTS:
    void initTestCase();

    void skinPictureFollowsRegion();
    void glyphs_data();
    void glyphs();
};

void TestSkinPictures::initTestCase()
{
    const QString generator = qEnvironmentVariable("REELMOND_SKIN_GEN");
    QVERIFY2(!generator.isEmpty(), "REELMOND_SKIN_GEN not set");
    QVERIFY(m_out.isValid());
    QProcess run;
    run.start(generator, { m_out.path() });
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);

    QFile blob(GeneratedPath(QStringLiteral("mask2.bin")));
    QVERIFY(blob.open(QIODevice::ReadOnly));
    const auto data = ui::ParseRegionData(blob.readAll());
    QVERIFY(data);
    m_region = data->ToRegion();
}

void TestSkinPictures::skinPictureFollowsRegion()
{
    const QImage skin(GeneratedPath(QStringLiteral("skin.png")));
    QCOMPARE(skin.size(), QSize(779, 582));
    QCOMPARE(skin.format(), QImage::Format_Indexed8);
    QVERIFY(skin.colorCount() <= 256);

    for (int y = 40; y <= 519; ++y)
        for (int x = 32; x <= 735; ++x)
            if (skin.pixel(x, y) != qRgb(0, 0, 0))
                QFAIL(qPrintable(QStringLiteral("video area not black at %1,%2").arg(x).arg(y)));

    // Inside the window, pure black is the screen and nothing else: rows 36..522, from column
    // 26, 27 or 28 to 741. Outside it lie colours the window never shows, so a picture that
    // is shifted against the region shows them at its edge.
    QSet<QRgb> insideColours, outsideColours;
    for (int y = 0; y < skin.height(); ++y) {
        int firstBlack = -1, lastBlack = -1, blacks = 0;
        for (int x = 0; x < skin.width(); ++x) {
            const QRgb c = skin.pixel(x, y);
            if (!m_region.contains(QPoint(x, y))) {
                outsideColours.insert(c);
                continue;
            }
            insideColours.insert(c);
            if (c == qRgb(0, 0, 0)) {
                if (firstBlack < 0)
                    firstBlack = x;
                lastBlack = x;
                ++blacks;
            }
        }
        const QString where = QStringLiteral("row %1").arg(y);
        if (y < 36 || y > 522) {
            QVERIFY2(blacks == 0, qPrintable(where));
            continue;
        }
        QVERIFY2(firstBlack >= 26 && firstBlack <= 28, qPrintable(where));
        QVERIFY2(lastBlack == 741, qPrintable(where));
        QVERIFY2(blacks == lastBlack - firstBlack + 1, qPrintable(where));
    }
    QVERIFY(!insideColours.intersects(outsideColours));
}

void TestSkinPictures::glyphs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPoint>("pointing"); // direction of the symbol; 0,0 for the red disc

    QTest::newRow("quit") << "glyph_quit.png" << QPoint(0, 0);
    QTest::newRow("open") << "glyph_open.png" << QPoint(0, -1);
    QTest::newRow("previous") << "glyph_prev.png" << QPoint(-1, 0);
    QTest::newRow("next") << "glyph_next.png" << QPoint(1, 0);
}

void TestSkinPictures::glyphs()
{
    QFETCH(QString, file);
    QFETCH(QPoint, pointing);

    const QImage glyph(GeneratedPath(file));
    QCOMPARE(glyph.size(), QSize(30, 30));
    QCOMPARE(glyph.format(), QImage::Format_Indexed8);
    // The bottom-left pixel names the transparent colour; it and the other corners are black.
    for (const QPoint corner : { QPoint(0, 29), QPoint(0, 0), QPoint(29, 0), QPoint(29, 29) })
        QCOMPARE(glyph.pixel(corner), qRgb(0, 0, 0));

    // The face is opaque: no transparent (black) pixel within it. Of a triangle's dark
    // pixels, the middle of their extent lies off their centroid towards the tip.
    double sumX = 0, sumY = 0;
    int dark = 0, minX = 30, maxX = -1, minY = 30, maxY = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const double dx = x + 0.5 - 15, dy = y + 0.5 - 15;
            if (dx * dx + dy * dy > 12.0 * 12.0)
                continue;
            const QRgb c = glyph.pixel(x, y);
            QVERIFY2(c != qRgb(0, 0, 0), qPrintable(QStringLiteral("hole at %1,%2").arg(x).arg(y)));
            if (dx * dx + dy * dy <= 10.0 * 10.0 && qGray(c) < 100) {
                sumX += x;
                sumY += y;
                ++dark;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }

    if (pointing.isNull()) {
        const QRgb centre = glyph.pixel(15, 15);
        QVERIFY2(
            qRed(centre) > 2 * qGreen(centre) && qRed(centre) > 2 * qBlue(centre), "no red disc");
        return;
    }
    QVERIFY2(dark >= 30, "no symbol");
    const double offX = (minX + maxX) / 2.0 - sumX / dark;
    const double offY = (minY + maxY) / 2.0 - sumY / dark;
    const double along = offX * pointing.x() + offY * pointing.y();
    const double across = offX * pointing.y() - offY * pointing.x();
    QVERIFY2(along > 0.5 && std::abs(across) < 0.5,
        qPrintable(QStringLiteral("extent off the centroid by %1, %2").arg(offX).arg(offY)));
}

QTEST_GUILESS_MAIN(TestSkinPictures)
#include "tst_skinpictures.moc"
