// Which framing the first audio header of a payload has: ADTS (AAC) or MPEG audio, told apart
// by the layer bits, with headers that take reserved values or lead nowhere passed over.
#include "platform/gst/AudioFrameHeader.h"

#include <QByteArray>
#include <QtTest>

using platform::gst::AudioFraming;

namespace {

// An ADTS frame of length bytes (header included, no CRC): AAC LC, mono, the ID and the
// sampling frequency index given, the payload zeros.
QByteArray Adts(int id, int frequency, int length)
{
    QByteArray frame(std::max(length, 7), '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xF1 | id << 3);
    frame[2] = char(1 << 6 | frequency << 2);
    frame[3] = char(1 << 6 | (length >> 11 & 0x03));
    frame[4] = char(length >> 3 & 0xFF);
    frame[5] = char((length & 0x07) << 5 | 0x1F);
    frame[6] = char(0xFC);
    return frame;
}

// An MPEG audio header (protection off) and 60 bytes of zeros: the version bits (3 MPEG-1,
// 2 MPEG-2, 0 MPEG-2.5), the layer bits (3 layer I, 2 layer II, 1 layer III) and the bitrate
// and sampling frequency indexes.
QByteArray MpegAudio(int version, int layer, int bitrate = 12, int frequency = 1)
{
    QByteArray frame(64, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xE0 | version << 3 | layer << 1 | 1);
    frame[2] = char(bitrate << 4 | frequency << 2);
    frame[3] = char(0xC0);
    return frame;
}

const QByteArray Garbage("\x12\x34\xFF\x00\x56", 5);

} // namespace

Q_DECLARE_METATYPE(AudioFraming)

class TestAudioFrameHeader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstFraming_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<AudioFraming>("framing");
        QTest::newRow("ADTS, MPEG-4 AAC, 48 kHz") << Adts(0, 3, 40) + Adts(0, 3, 40) << AudioFraming::AdtsMpeg4;
        QTest::newRow("ADTS, MPEG-2 AAC, 44.1 kHz") << Adts(1, 4, 40) + Adts(1, 4, 40) << AudioFraming::AdtsMpeg2;
        QTest::newRow("ADTS with a CRC") << [] { QByteArray f = Adts(0, 3, 40); f[1] = char(0xF0); return f; }()
                                         << AudioFraming::AdtsMpeg4;
        QTest::newRow("ADTS, the next frame beyond the bytes") << Adts(0, 3, 400) << AudioFraming::AdtsMpeg4;
        QTest::newRow("ADTS after the end of a frame begun before") << Garbage + Adts(0, 3, 40)
                                                                    << AudioFraming::AdtsMpeg4;
        QTest::newRow("MPEG-1 layer II") << MpegAudio(3, 2) << AudioFraming::MpegAudio;
        QTest::newRow("MPEG-1 layer III") << MpegAudio(3, 1) << AudioFraming::MpegAudio;
        QTest::newRow("MPEG-2 layer I") << MpegAudio(2, 3) << AudioFraming::MpegAudio;
        QTest::newRow("MPEG-2.5 layer III (11 sync bits)") << MpegAudio(0, 1) << AudioFraming::MpegAudio;
        QTest::newRow("MPEG audio after the end of a frame begun before") << Garbage + MpegAudio(3, 2)
                                                                          << AudioFraming::MpegAudio;
        // Passed over: a sync word in data whose fields say it is no header.
        QTest::newRow("layer 00 with 11 sync bits: neither") << MpegAudio(0, 0) << AudioFraming::Unknown;
        QTest::newRow("MPEG audio, reserved version") << MpegAudio(1, 2) << AudioFraming::Unknown;
        QTest::newRow("MPEG audio, free bitrate index 15") << MpegAudio(3, 2, 15) << AudioFraming::Unknown;
        QTest::newRow("MPEG audio, reserved sampling frequency") << MpegAudio(3, 2, 12, 3) << AudioFraming::Unknown;
        QTest::newRow("ADTS, reserved sampling frequency index") << Adts(0, 13, 40) + Adts(0, 13, 40)
                                                                 << AudioFraming::Unknown;
        QTest::newRow("ADTS, frame shorter than its header") << Adts(0, 3, 5) + Adts(0, 3, 40)
                                                             << AudioFraming::AdtsMpeg4;
        QTest::newRow("ADTS-like bytes whose next frame is none, then MPEG audio")
            << Adts(0, 3, 20).left(20) + QByteArray(8, '\x55') + MpegAudio(3, 2) << AudioFraming::MpegAudio;
        QTest::newRow("an ADTS header cut short") << Adts(0, 3, 40).left(6) << AudioFraming::Unknown;
        QTest::newRow("an MPEG audio header cut short") << MpegAudio(3, 2).left(3) << AudioFraming::Unknown;
        QTest::newRow("no sync word") << QByteArray(100, '\x7F') << AudioFraming::Unknown;
        QTest::newRow("nothing") << QByteArray() << AudioFraming::Unknown;
    }

    void firstFraming()
    {
        QFETCH(QByteArray, payload);
        QFETCH(AudioFraming, framing);
        // Copied to a block of its own size, so that a read past its end is caught (ASan).
        std::vector<uint8_t> bytes(payload.begin(), payload.end());
        QCOMPARE(platform::gst::FirstAudioFraming(bytes.data(), bytes.size()), framing);
    }
};

QTEST_APPLESS_MAIN(TestAudioFrameHeader)
#include "tst_audioframeheader.moc"
