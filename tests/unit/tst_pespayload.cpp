// The first PES payload of one stream in transport stream data: found past other PIDs and an
// adaptation field, its header skipped, joined across packets, ended by the next PES.
#include "platform/gst/PesPayload.h"

#include <QByteArray>
#include <QtTest>

namespace {

constexpr int Pid = 0x101;

// A 188-byte packet of pid: a PES start (header with a 5-byte PTS) when start is set, then
// payload filled with fill; an adaptation field of stuffing of the given length before it.
QByteArray Packet(int pid, bool start, char fill, int adaptation = 0)
{
    QByteArray packet(188, fill);
    packet[0] = 0x47;
    packet[1] = char((start ? 0x40 : 0) | pid >> 8);
    packet[2] = char(pid & 0xFF);
    packet[3] = char(adaptation ? 0x30 : 0x10);
    int at = 4;
    if (adaptation) {
        packet[4] = char(adaptation - 1);
        for (int i = 5; i < 4 + adaptation; ++i)
            packet[i] = char(0xFF);
        at += adaptation;
    }
    if (start)
        packet.replace(at, 14, QByteArray("\x00\x00\x01\xc0\x00\x00\x80\x80\x05\x21\x00\x01\x00\x01", 14));
    return packet;
}

} // namespace

class TestPesPayload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstPayload_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("want");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QByteArray>("payload");
        const QByteArray first(188 - 4 - 14, 'a');
        QTest::newRow("one packet") << Packet(Pid, true, 'a') << 1000 << true << first;
        QTest::newRow("past another PID and a continuation before the start")
            << Packet(0x100, true, 'v') + Packet(Pid, false, 'x') + Packet(Pid, true, 'a') << 1000 << true << first;
        QTest::newRow("joined across packets, up to want")
            << Packet(Pid, true, 'a') + Packet(0x100, false, 'v') + Packet(Pid, false, 'b') << 200 << true
            << first + QByteArray(200 - first.size(), 'b');
        QTest::newRow("ended by the next PES") << Packet(Pid, true, 'a') + Packet(Pid, true, 'c') << 1000 << true << first;
        QTest::newRow("after an adaptation field") << Packet(Pid, true, 'a', 20) << 1000 << true
                                                   << QByteArray(188 - 4 - 20 - 14, 'a');
        QTest::newRow("after bytes before the first sync byte")
            << QByteArray("\x01\x02", 2) + Packet(Pid, true, 'a') << 1000 << true << first;
        QTest::newRow("a packet cut short") << Packet(Pid, true, 'a').left(100) << 1000 << false << QByteArray();
        QTest::newRow("no PES start code") << [] { QByteArray p = Packet(Pid, true, 'a'); p[6] = 0x07; return p; }()
                                           << 1000 << false << QByteArray();
        QTest::newRow("a PES header longer than the packet")
            << [] { QByteArray p = Packet(Pid, true, 'a'); p[12] = char(0xF0); return p; }() << 1000 << false
            << QByteArray();
        QTest::newRow("nothing") << QByteArray() << 1000 << false << QByteArray();
    }

    void firstPayload()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, want);
        QFETCH(bool, started);
        QFETCH(QByteArray, payload);
        std::vector<uint8_t> bytes(data.begin(), data.end()); // a block of its own size (ASan)
        std::vector<uint8_t> got;
        platform::gst::PesSearch search;
        QCOMPARE(platform::gst::FirstPesPayload(bytes.data(), bytes.size(), Pid, std::size_t(want), got, search), started);
        QCOMPARE(search.started, started);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(got.data()), qsizetype(got.size())), payload);
    }

    // A payload begun in one read goes on in the next.
    void goesOnAcrossReads()
    {
        const QByteArray one = Packet(Pid, true, 'a');
        const QByteArray two = Packet(Pid, false, 'b') + Packet(Pid, true, 'c');
        std::vector<uint8_t> got;
        platform::gst::PesSearch search;
        platform::gst::FirstPesPayload(reinterpret_cast<const uint8_t*>(one.data()), one.size(), Pid, 1000, got, search);
        QVERIFY(search.started && !search.ended);
        platform::gst::FirstPesPayload(reinterpret_cast<const uint8_t*>(two.data()), two.size(), Pid, 1000, got, search);
        QVERIFY(search.ended);
        QCOMPARE(got.size(), std::size_t(170 + 184));
        QCOMPARE(got.back(), uint8_t('b'));
    }

    // A payload ended by the next PES in one read takes nothing of that PES from the next read.
    void endedStaysEnded()
    {
        const QByteArray one = Packet(Pid, true, 'a') + Packet(Pid, true, 'c');
        const QByteArray two = Packet(Pid, false, 'd');
        std::vector<uint8_t> got;
        platform::gst::PesSearch search;
        platform::gst::FirstPesPayload(reinterpret_cast<const uint8_t*>(one.data()), one.size(), Pid, 1000, got, search);
        QVERIFY(search.ended);
        platform::gst::FirstPesPayload(reinterpret_cast<const uint8_t*>(two.data()), two.size(), Pid, 1000, got, search);
        QCOMPARE(got.size(), std::size_t(170));
        QCOMPARE(got.back(), uint8_t('a'));
    }
};

QTEST_APPLESS_MAIN(TestPesPayload)
#include "tst_pespayload.moc"
