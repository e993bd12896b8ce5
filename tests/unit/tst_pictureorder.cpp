// Where an MPEG-2 picture without a time stamp is shown: its temporal reference read from its
// header, and its time worked out from the pictures before it, across groups of pictures.
#include "platform/gst/PictureOrder.h"

#include <QByteArray>
#include <QList>
#include <QtTest>

using platform::gst::PictureClock;
using platform::gst::PictureOrder;

namespace {

// A coded picture as the parser hands it on: a group header when it starts one, the picture
// header with its temporal reference and coding type, a slice.
QByteArray Coded(int reference, bool groupStart = false, int type = 2)
{
    QByteArray coded;
    if (groupStart)
        coded += QByteArray("\x00\x00\x01\xb8\x00\x08\x00\x00", 8);
    coded += QByteArray("\x00\x00\x01\x00", 4);
    coded += char(reference >> 2);
    coded += char((reference & 0x03) << 6 | type << 3);
    coded += QByteArray("\x00\x00\x00\x01\x01\x12\x34", 7);
    return coded;
}

// A picture of a stream in coded order: its group start, temporal reference, and the time
// stamp it comes with (-1: none).
struct Coming {
    bool groupStart;
    int reference;
    int pts;
};

} // namespace

Q_DECLARE_METATYPE(QList<Coming>)

class TestPictureOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readPictureOrder_data()
    {
        QTest::addColumn<QByteArray>("coded");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("groupStart");
        QTest::addColumn<int>("reference");
        QTest::newRow("a picture") << Coded(5) << true << false << 5;
        QTest::newRow("a group's first picture") << Coded(2, true, 1) << true << true << 2;
        QTest::newRow("the highest reference") << Coded(1023) << true << false << 1023;
        QTest::newRow("after a sequence header")
            << QByteArray("\x00\x00\x01\xb3\x2d\x02\x40\x33", 8) + Coded(7, true) << true << true << 7;
        QTest::newRow("the header cut after its start code") << Coded(5).left(5) << false << false << 0;
        QTest::newRow("a group header only") << Coded(5, true).left(8) << false << false << 0;
        QTest::newRow("nothing") << QByteArray() << false << false << 0;
    }

    void readPictureOrder()
    {
        QFETCH(QByteArray, coded);
        QFETCH(bool, found);
        QFETCH(bool, groupStart);
        QFETCH(int, reference);
        std::vector<uint8_t> bytes(coded.begin(), coded.end()); // a block of its own size (ASan)
        const std::optional<PictureOrder> order = platform::gst::ReadPictureOrder(bytes.data(), bytes.size());
        QCOMPARE(order.has_value(), found);
        if (order) {
            QCOMPARE(order->groupStart, groupStart);
            QCOMPARE(order->temporalReference, reference);
        }
    }

    // Times in frames (a duration of 1); each row a stream in coded order and the times the
    // clock gives (-1: none).
    void pictureClock_data()
    {
        QTest::addColumn<QList<Coming>>("coming");
        QTest::addColumn<QList<int>>("times");
        // Open groups of 6 as DVD authoring codes them: I2 B0 B1 P5 B3 B4, shown at 10 to 15.
        QTest::newRow("B-picture without a stamp")
            << QList<Coming> { { true, 2, 12 }, { false, 0, 10 }, { false, 1, -1 }, { false, 5, 15 } }
            << QList<int> { 12, 10, 11, 15 };
        QTest::newRow("P-picture without a stamp")
            << QList<Coming> { { true, 2, 12 }, { false, 0, 10 }, { false, 1, 11 }, { false, 5, -1 }, { false, 3, 13 } }
            << QList<int> { 12, 10, 11, 15, 13 };
        QTest::newRow("a group's I-picture without a stamp: one frame after the group before")
            << QList<Coming> { { true, 2, 12 }, { false, 0, 10 }, { false, 1, 11 }, { false, 5, 15 }, { false, 3, 13 },
                               { false, 4, 14 }, { true, 2, -1 }, { false, 0, 16 }, { false, 1, -1 } }
            << QList<int> { 12, 10, 11, 15, 13, 14, 18, 16, 17 };
        QTest::newRow("a closed group after a cut one (references 0 to 2)")
            << QList<Coming> { { true, 0, 100 }, { false, 2, 102 }, { false, 1, 101 }, { true, 0, -1 }, { false, 1, -1 } }
            << QList<int> { 100, 102, 101, 103, 104 };
        QTest::newRow("nothing to go by before the first stamp")
            << QList<Coming> { { true, 2, -1 }, { false, 0, -1 }, { false, 1, 11 }, { false, 5, -1 } }
            << QList<int> { -1, -1, 11, 15 };
        QTest::newRow("a field picture's second field is left as it comes")
            << QList<Coming> { { true, 0, 20 }, { false, 0, -1 }, { false, 1, -1 } }
            << QList<int> { 20, -1, 21 };
        QTest::newRow("stamps given are kept, however they go")
            << QList<Coming> { { true, 0, 50 }, { false, 1, 70 }, { false, 2, -1 } }
            << QList<int> { 50, 70, 71 };
    }

    void pictureClock()
    {
        QFETCH(QList<Coming>, coming);
        QFETCH(QList<int>, times);
        PictureClock clock;
        QList<int> given;
        for (const Coming& picture : coming) {
            const std::optional<uint64_t> pts = picture.pts < 0 ? std::nullopt : std::optional<uint64_t>(picture.pts);
            const std::optional<uint64_t> shown = clock.Next({ picture.groupStart, picture.reference }, pts, 1);
            given.append(shown ? int(*shown) : -1);
        }
        QCOMPARE(given, times);
    }

    void resetForgetsThePictures()
    {
        PictureClock clock;
        QCOMPARE(clock.Next({ true, 0, }, 40, 1), std::optional<uint64_t>(40));
        clock.Reset();
        QCOMPARE(clock.Next({ false, 1 }, std::nullopt, 1), std::nullopt);
    }
};

QTEST_APPLESS_MAIN(TestPictureOrder)
#include "tst_pictureorder.moc"
