// When the last coded picture of an MPEG-2 stream counts as whole, so that mpeg2dec is given
// the sequence end code that shows it: every macroblock row of a frame picture, or of a field
// picture's field (whose slices number the rows within the field).
#include "platform/gst/Mpeg2SequenceEnd.h"

#include <QByteArray>
#include <QtTest>

namespace {

enum class Structure { Frame = 3, TopField = 1, BottomField = 2, None = 0 };

// A coded picture: its start code, a picture coding extension giving its structure (none for
// MPEG-1), and one slice for each of the rows 1 to rows.
QByteArray Picture(Structure structure, int rows)
{
    QByteArray coded("\x00\x00\x01\x00\x00\x0f\xff\xf8", 8);
    if (structure != Structure::None) {
        coded += QByteArray("\x00\x00\x01\xb5\x8f\xff", 6);
        coded += char(0x40 | int(structure)); // intra DC precision 0, the structure
        coded += QByteArray("\x80\x80", 2);
    }
    for (int row = 1; row <= rows; ++row) {
        coded += QByteArray("\x00\x00\x01", 3);
        coded += char(row);
        coded += QByteArray("\x12\x34\x56", 3); // slice data
    }
    return coded;
}

} // namespace

Q_DECLARE_METATYPE(Structure)

class TestMpeg2SequenceEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lastPictureWhole_data()
    {
        QTest::addColumn<QByteArray>("coded");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("whole");
        // 576 lines: 36 rows of a frame, 18 of a field.
        QTest::newRow("frame picture, every row") << Picture(Structure::Frame, 36) << 576 << true;
        QTest::newRow("frame picture, cut short") << Picture(Structure::Frame, 30) << 576 << false;
        QTest::newRow("MPEG-1 picture, every row") << Picture(Structure::None, 15) << 240 << true;
        QTest::newRow("top field, every row of the field") << Picture(Structure::TopField, 18) << 576 << true;
        QTest::newRow("bottom field, every row of the field") << Picture(Structure::BottomField, 18) << 576 << true;
        QTest::newRow("field cut short") << Picture(Structure::BottomField, 12) << 576 << false;
        QTest::newRow("two fields, the second whole")
            << Picture(Structure::TopField, 18) + Picture(Structure::BottomField, 18) << 576 << true;
        QTest::newRow("two fields, the second cut short")
            << Picture(Structure::TopField, 18) + Picture(Structure::BottomField, 5) << 576 << false;
        QTest::newRow("a whole field after a frame cut short")
            << Picture(Structure::Frame, 10) + Picture(Structure::TopField, 18) << 576 << true;
        QTest::newRow("field of an odd number of rows (1080 lines: 34 field rows)")
            << Picture(Structure::TopField, 34) << 1080 << true;
        QTest::newRow("no slices") << Picture(Structure::Frame, 0) << 576 << false;
        // A container's header may give any height: no more rows than the slice codes number.
        QTest::newRow("the largest height, cut short") << Picture(Structure::Frame, 36) << INT_MAX << false;
        QTest::newRow("the largest height, every numbered row") << Picture(Structure::Frame, 175) << INT_MAX << true;
    }
    void lastPictureWhole()
    {
        QFETCH(QByteArray, coded);
        QFETCH(int, height);
        QFETCH(bool, whole);
        QCOMPARE(platform::gst::LastPictureWhole(reinterpret_cast<const guint8*>(coded.constData()),
                                                 gsize(coded.size()), height),
                 whole);
    }
};

QTEST_GUILESS_MAIN(TestMpeg2SequenceEnd)
#include "tst_mpeg2sequenceend.moc"
