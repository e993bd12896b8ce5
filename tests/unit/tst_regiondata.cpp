// The window region data: the shipped blob against the outline the window must have, written
// out row by row, and the parser on malformed and tolerated blobs. The skin pictures are
// checked with their generator (tools/skin-gen/check).

#include "ui/RegionData.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <array>
#include <set>

namespace {

// Checks ui::ParseRegionData and the QRegion built from what it returns. initTestCase loads
// mask2.bin into m_blob and m_region, and the header, outline and ragged-row tests only read them.
// The malformed and tolerated tests use blobs derived from the same asset with Patched, or built
// from nothing with MakeBlob. When initTestCase fails, Qt Test runs no further test function, so
// the data functions can patch the asset without checking that it was read.
QString AssetPath(const QString& name)
{
    return qEnvironmentVariable("REELMOND_SOURCE_DIR") + QStringLiteral("/ui/assets/") + name;
}

QByteArray ReadAsset(const QString& name)
{
    QFile file(AssetPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Offsets into the blob (after the 4-byte length).
constexpr int DwSize = 4, IType = 8, NCount = 12, NRgnSize = 16, FirstRect = 36;

// Works on its own copy of the blob, so one shipped blob can serve many rows. It writes four bytes
// at the offset without a range check: the caller must pass a blob of at least offset + 4 bytes.
QByteArray Patched(QByteArray blob, int offset, qint32 value)
{
    qToLittleEndian(value, blob.data() + offset);
    return blob;
}

// A well-formed blob holding `rects` (left, top, right, bottom; right and bottom exclusive).
QByteArray MakeBlob(const QList<std::array<qint32, 4>>& rects)
{
    // 4 bytes of length, 32 of header and 16 per rectangle. The bounds in bytes 20 to 35 are never
    // filled in and stay zero, so the accepted blobs made here also show that the parser does not
    // insist on matching bounds.
    QByteArray blob(4 + 32 + 16 * rects.size(), '\0');
    blob = Patched(blob, 0, qint32(32 + 16 * rects.size()));
    blob = Patched(blob, DwSize, 32);
    blob = Patched(blob, IType, 1);
    blob = Patched(blob, NCount, qint32(rects.size()));
    blob = Patched(blob, NRgnSize, qint32(16 * rects.size()));
    for (int i = 0; i < rects.size(); ++i)
        for (int k = 0; k < 4; ++k)
            blob = Patched(blob, FirstRect + 16 * i + 4 * k, rects[i][k]);
    return blob;
}

// The pixels of row y inside `region`, over the skin's width and a little beyond.
std::set<int> RowPixels(const QRegion& region, int y)
{
    std::set<int> xs;
    // Starting left of column 0 and running past the skin's last column 778 lets a stray pixel
    // outside the skin show up as a difference.
    for (int x = -4; x < 784; ++x)
        if (region.contains(QPoint(x, y)))
            xs.insert(x);
    return xs;
}

} // namespace

class TestRegionData : public QObject {
    Q_OBJECT

private:
    QByteArray m_blob;
    QRegion m_region;

private Q_SLOTS:
    void initTestCase();

    void shippedHeaderAndBands();
    void outline_data();
    void outline();
    void raggedRows();

    void malformed_data();
    void malformed();
    void tolerated_data();
    void tolerated();

};

void TestRegionData::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("REELMOND_SOURCE_DIR"), "REELMOND_SOURCE_DIR not set");
    m_blob = ReadAsset(QStringLiteral("mask2.bin"));
    // 4 + 32 + 62 * 16 = 1028: the length field, the header and 62 rectangles.
    QCOMPARE(m_blob.size(), 1028);
    const auto data = ui::ParseRegionData(m_blob);
    QVERIFY(data);
    m_region = data->ToRegion();
}

void TestRegionData::shippedHeaderAndBands()
{
    // The raw header, including the data size and bounds the parser does not need.
    const char* raw = m_blob.constData();
    QCOMPARE(qFromLittleEndian<qint32>(raw), 1024);
    QCOMPARE(qFromLittleEndian<qint32>(raw + DwSize), 32);
    QCOMPARE(qFromLittleEndian<qint32>(raw + IType), 1);
    QCOMPARE(qFromLittleEndian<qint32>(raw + NCount), 62);
    QCOMPARE(qFromLittleEndian<qint32>(raw + NRgnSize), 992);
    // Counted with the length field, the bounds start at offset 20, right after the data size at
    // 16.
    const qint32 bounds[4] = { 2, 1, 777, 579 }; // left, top, right, bottom; exclusive
    for (int k = 0; k < 4; ++k)
        QCOMPARE(qFromLittleEndian<qint32>(raw + NRgnSize + 4 + 4 * k), bounds[k]);

    const auto data = ui::ParseRegionData(m_blob);
    QVERIFY(data);
    // Exclusive edges turn into a width and a height: 777 - 2 = 775 and 579 - 1 = 578.
    QCOMPARE(data->bounds, QRect(2, 1, 775, 578));
    QCOMPARE(int(data->rects.size()), 62);
    QCOMPARE(m_region.boundingRect(), QRect(2, 1, 775, 578));

    // Top to bottom in bands without gaps between them; left to right, apart, within a band.
    QCOMPARE(data->rects.front().top(), 1);
    for (size_t i = 1; i < data->rects.size(); ++i) {
        const QRect& prev = data->rects[i - 1];
        const QRect& r = data->rects[i];
        QVERIFY(!r.isEmpty());
        // An equal top means the same band, where the bottoms must agree too. QRect::right() is
        // inclusive, so a left edge at prev.right() + 1 would touch the previous rectangle; at
        // least one free column is required. A different top must open the next band directly
        // below.
        if (r.top() == prev.top()) {
            QCOMPARE(r.bottom(), prev.bottom());
            QVERIFY2(r.left() > prev.right() + 1, qPrintable(QString::number(i)));
        } else {
            QCOMPARE(r.top(), prev.bottom() + 1);
        }
    }
    QCOMPARE(data->rects.back().bottom(), 578);
}

void TestRegionData::outline_data()
{
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<QList<int>>("ranges"); // inclusive column pairs

    QTest::newRow("above the set") << 0 << 0 << QList<int> {};
    // First and last column of rows 1 to 8, indexed by row - 1. Row 1, columns 14 to 767, is also
    // the shipped blob's first rectangle, which tolerated_data relies on.
    const int top[8][2] = { { 14, 767 }, { 13, 768 }, { 12, 769 }, { 11, 770 }, { 9, 771 },
        { 9, 772 }, { 8, 773 }, { 8, 774 } };
    for (int i = 0; i < 8; ++i)
        QTest::addRow("top corner row %d", 1 + i)
            << 1 + i << 1 + i << QList<int> { top[i][0], top[i][1] };
    QTest::newRow("sides 9-39") << 9 << 39 << QList<int> { 7, 775 };
    QTest::newRow("sides 40-177") << 40 << 177 << QList<int> { 6, 775 };
    QTest::newRow("sides 178-267") << 178 << 267 << QList<int> { 5, 775 };
    QTest::newRow("sides 268-278") << 268 << 278 << QList<int> { 4, 775 };
    QTest::newRow("sides 279-382") << 279 << 382 << QList<int> { 4, 776 };
    QTest::newRow("sides 383-496") << 383 << 496 << QList<int> { 3, 776 };
    QTest::newRow("widest 497-549") << 497 << 549 << QList<int> { 2, 776 };
    const int corner[7][2]
        = { { 3, 776 }, { 3, 776 }, { 4, 776 }, { 4, 776 }, { 4, 776 }, { 5, 775 }, { 5, 774 } };
    for (int i = 0; i < 7; ++i)
        QTest::addRow("bottom corner row %d", 550 + i)
            << 550 + i << 550 + i << QList<int> { corner[i][0], corner[i][1] };
    const int foot[5][2] = { { 22, 773 }, { 22, 772 }, { 22, 771 }, { 22, 770 }, { 22, 753 } };
    for (int i = 0; i < 5; ++i)
        QTest::addRow("foot row %d", 557 + i)
            << 557 + i << 557 + i << QList<int> { foot[i][0], foot[i][1] };
    QTest::newRow("foot 562-573") << 562 << 573 << QList<int> { 22, 752 };
    QTest::newRow("foot 574-575") << 574 << 575 << QList<int> { 22, 751 };
    QTest::newRow("foot 576") << 576 << 576 << QList<int> { 23, 750 };
    // Six runs, three of them single pixels between 65 and 219 besides the one at 65. Row 577 has
    // no entry in this table because raggedRows checks it by its properties.
    QTest::newRow("ragged 578") << 578 << 578
                                << QList<int> { 24, 63, 65, 65, 210, 210, 214, 214, 217, 217, 219,
                                       749 };
    QTest::newRow("below the set") << 579 << 581 << QList<int> {};
}

void TestRegionData::outline()
{
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);
    QFETCH(QList<int>, ranges);

    // The list is read in pairs, so it needs an even number of entries. An empty list leaves the
    // set empty, which demands a row without pixels.
    std::set<int> expected;
    for (int i = 0; i < ranges.size(); i += 2)
        for (int x = ranges[i]; x <= ranges[i + 1]; ++x)
            expected.insert(x);
    for (int y = firstRow; y <= lastRow; ++y) {
        const std::set<int> actual = RowPixels(m_region, y);
        if (actual != expected) {
            // An empty row has no first or last element to dereference; -1 stands for both in the
            // message.
            const int first = actual.empty() ? -1 : *actual.begin();
            const int last = actual.empty() ? -1 : *actual.rbegin();
            QFAIL(qPrintable(QStringLiteral("row %1: %2 pixels inside from %3 to %4")
                                 .arg(y)
                                 .arg(actual.size())
                                 .arg(first)
                                 .arg(last)));
        }
    }
}

void TestRegionData::raggedRows()
{
    const std::set<int> row = RowPixels(m_region, 577);
    // Checked before the first and last pixels are read, since dereferencing begin() of an empty
    // set is undefined. Columns 23 to 73 give 51 pixels and 186 to 749 give 564, which leaves 83
    // for the broken stretch between them.
    QCOMPARE(int(row.size()), 698);
    QCOMPARE(*row.begin(), 23);
    QCOMPARE(*row.rbegin(), 749);
    // Whole up to column 73 and from 186 on; short runs and single pixels in between.
    for (int x = 23; x <= 73; ++x)
        QVERIFY2(row.count(x), qPrintable(QString::number(x)));
    for (int x = 186; x <= 749; ++x)
        QVERIFY2(row.count(x), qPrintable(QString::number(x)));
    int runs = 0, singles = 0, longest = 0;
    for (int x = 74; x <= 185; ++x) {
        // Only the first pixel of a run gets past this test. With pixels at 80, 81 and 82, the run
        // is counted at 80 with a length of 3, and 81 and 82 are skipped because their left
        // neighbour is set. Column 74 has no neighbour within the stretch, so it would always
        // start a run.
        if (!row.count(x) || (x > 74 && row.count(x - 1)))
            continue;
        int end = x;
        while (end + 1 <= 185 && row.count(end + 1))
            ++end;
        ++runs;
        singles += end == x;
        longest = std::max(longest, end - x + 1);
    }
    // With both end columns empty, no run counted above can be the tail of one of the whole parts.
    QVERIFY2(
        !row.count(74) && !row.count(185), "the break starts right after 73 and ends before 186");
    QVERIFY(runs >= 2);
    QVERIFY(singles >= 1);
    QVERIFY2(longest <= 20, "the broken stretch holds only short runs");
}

void TestRegionData::malformed_data()
{
    QTest::addColumn<QByteArray>("blob");

    const QByteArray shipped = ReadAsset(QStringLiteral("mask2.bin"));
    QTest::newRow("empty blob") << QByteArray();
    QTest::newRow("length cut short") << QByteArray("\x00\x04", 2);
    QTest::newRow("zero length") << QByteArray(4, '\0');
    QTest::newRow("zero length, region data following") << Patched(shipped, 0, 0);
    // 24 bytes hold the length field and 20 more, and the length is patched to 20 to agree. Only
    // the incomplete 32-byte header is left to object to.
    QTest::newRow("header cut short") << Patched(shipped.left(24), 0, 20);
    QTest::newRow("length past the end") << shipped.left(shipped.size() - 1);
    // The length matches the shortened blob, 32 + 61 * 16 = 1008, but the count still says 62.
    QTest::newRow("rectangles cut short") << Patched(shipped.left(shipped.size() - 16), 0, 1008);
    // 63 rectangles would need 32 + 63 * 16 = 1040 bytes, more than the stated 1024.
    QTest::newRow("count past the data") << Patched(shipped, NCount, 63);
    // -1 sets all 32 bits. Read as unsigned it is 4294967295, and 16 times that no longer fits in
    // 32 bits.
    QTest::newRow("huge count") << Patched(shipped, NCount, -1);
    QTest::newRow("no rectangles") << Patched(shipped, NCount, 0);
    QTest::newRow("wrong type") << Patched(shipped, IType, 2);
    QTest::newRow("wrong header size") << Patched(shipped, DwSize, 40);
    // The first has no width and the second no height. A blob is refused only when nothing else
    // remains: tolerated_data has an empty rectangle among others that passes.
    QTest::newRow("only empty rectangles") << MakeBlob({ { 10, 10, 10, 20 }, { 5, 8, 9, 8 } });
    // 1 << 30 still fits a qint32, so the refusal comes from a limit on coordinates, not from
    // overflow in the field.
    QTest::newRow("coordinate out of range") << MakeBlob({ { 0, 0, 1 << 30, 10 } });
}

void TestRegionData::malformed()
{
    QFETCH(QByteArray, blob);
    QVERIFY(!ui::ParseRegionData(blob).has_value());
}

void TestRegionData::tolerated_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<int>("storedRects");
    QTest::addColumn<QRegion>("region");

    const QByteArray shipped = ReadAsset(QStringLiteral("mask2.bin"));
    // The expected region comes from the same parser, so the rows using it show only that the
    // change made no difference. Whether the shape is right is settled by outline and raggedRows.
    const QRegion full = ui::ParseRegionData(shipped).value_or(ui::RegionData {}).ToRegion();
    QTest::newRow("data size 0") << Patched(shipped, NRgnSize, 0) << 62 << full;
    // The length field still says 1024, so the 16 extra bytes, as many as one rectangle takes,
    // must not be read as a 63rd.
    QTest::newRow("bytes after the data") << shipped + QByteArray(16, '\x7f') << 62 << full;
    QTest::newRow("count below the data")
        << Patched(shipped, NCount, 1) << 1 << QRegion(QRect(QPoint(14, 1), QPoint(767, 1)));
    // Right and bottom are exclusive: 10..29 x 20..39.
    QTest::newRow("one rectangle")
        << MakeBlob({ { 10, 20, 30, 40 } }) << 1 << QRegion(10, 20, 20, 20);
    // The empty rectangle counts among the three stored ones but adds nothing to the region. The
    // last one shows that negative coordinates are kept: -4 to -2 and 2 to 3 give a 2 x 1 piece at
    // (-4, 2).
    QTest::newRow("empty rectangle among others")
        << MakeBlob({ { 0, 0, 0, 5 }, { 1, 1, 3, 3 }, { -4, 2, -2, 3 } }) << 3
        << (QRegion(1, 1, 2, 2) + QRegion(-4, 2, 2, 1));
}

void TestRegionData::tolerated()
{
    QFETCH(QByteArray, blob);
    QFETCH(int, storedRects);
    QFETCH(QRegion, region);

    const auto data = ui::ParseRegionData(blob);
    QVERIFY(data);
    QCOMPARE(int(data->rects.size()), storedRects);
    QCOMPARE(data->ToRegion(), region);
}

QTEST_GUILESS_MAIN(TestRegionData)
#include "tst_regiondata.moc"
