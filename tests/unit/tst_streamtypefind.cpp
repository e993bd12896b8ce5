// The quick recognition of MPEG program and transport streams: what it claims, and what it
// leaves to GStreamer's own finders.

#include "platform/gst/GstPtr.h"
#include "platform/gst/GstStreamTypeFind.h"

#include <QByteArray>
#include <QtTest/QTest>

namespace gst = platform::gst;

namespace {

// The first bytes of a program stream as ffmpeg writes it: a pack header without stuffing,
// then the system header.
const QByteArray Pack = QByteArray::fromHex("000001ba4400040004010cd6e7f8000001bb000c866b7304");

QByteArray Padded(QByteArray data, qsizetype size = 600)
{
    data.append(QByteArray(size - data.size(), '\xff'));
    return data;
}

QByteArray Changed(QByteArray data, qsizetype at, char value)
{
    data[at] = value;
    return data;
}

QByteArray Packets(int count, qsizetype offAt = -1)
{
    QByteArray data(count * 188, '\0');
    for (int packet = 0; packet < count; ++packet)
        data[packet * 188] = 0x47;
    if (offAt >= 0)
        data[offAt * 188] = 0x48;
    return data;
}

} // namespace

class TestStreamTypeFind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }

    void recognises_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected"); // the caps' text, empty for none

        const QString programStream = QStringLiteral("video/mpeg, systemstream=(boolean)true, mpegversion=(int)2");
        const QString transportStream = QStringLiteral("video/mpegts, systemstream=(boolean)true, packetsize=(int)188");
        QTest::newRow("program stream") << Padded(Pack) << programStream;
        // Two bytes of stuffing move the next start code by two.
        QTest::newRow("pack with stuffing")
            << Padded(Changed(Pack, 13, '\xfa').insert(14, QByteArray(2, '\xff'))) << programStream;
        QTest::newRow("pack of MPEG-1") << Padded(Changed(Pack, 4, '\x21')) << QString();
        QTest::newRow("pack with a marker bit clear") << Padded(Changed(Pack, 6, '\x00')) << QString();
        QTest::newRow("pack followed by no start code") << Padded(Changed(Pack, 16, '\x02')) << QString();
        QTest::newRow("elementary video stream")
            << Padded(QByteArray::fromHex("000001b32d0240231388ffff")) << QString();
        QTest::newRow("transport stream") << Packets(4) << transportStream;
        QTest::newRow("transport stream, fourth sync byte wrong") << Packets(4, 3) << QString();
        QTest::newRow("program stream shorter than the peek") << Pack << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void recognises()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        gst::CapsPtr caps(gst::MpegStreamCaps(reinterpret_cast<const uint8_t*>(data.constData()),
                                              size_t(data.size())));
        gst::CharPtr text(caps ? gst_caps_to_string(caps.get()) : nullptr);
        QCOMPARE(QString::fromUtf8(text ? text.get() : ""), expected);
    }
};

QTEST_GUILESS_MAIN(TestStreamTypeFind)
#include "tst_streamtypefind.moc"
