// The transport stream decisions made before tsdemux sees the data: which programme of a
// multiplex to demux, and which PCRs are false (damage) rather than real jumps.

#include "platform/TsPackets.h"
#include "platform/gst/FalsePcr.h"
#include "platform/gst/ProgramChoice.h"

#include <QtTest/QTest>

#include <optional>
#include <vector>

namespace ts = platform::ts;

namespace {

using Bytes = std::vector<uint8_t>;

// One packet of pid; payload after the header (and an adaptation field with pcr, when given).
Bytes Packet(int pid, bool unitStart, const Bytes& payload, std::optional<int64_t> pcr = std::nullopt)
{
    Bytes packet(ts::PacketSize, 0xFF);
    packet[0] = ts::SyncByte;
    packet[1] = uint8_t((unitStart ? 0x40 : 0) | (pid >> 8));
    packet[2] = uint8_t(pid);
    packet[3] = pcr ? 0x30 : 0x10;
    size_t at = 4;
    if (pcr) {
        for (const uint8_t byte : { uint8_t(7), uint8_t(0x10), uint8_t(*pcr >> 25), uint8_t(*pcr >> 17),
                                    uint8_t(*pcr >> 9), uint8_t(*pcr >> 1), uint8_t((*pcr & 1) << 7 | 0x7E),
                                    uint8_t(0) })
            packet[at++] = byte;
    }
    for (size_t index = 0; index < payload.size() && at < ts::PacketSize; ++index)
        packet[at++] = payload[index];
    return packet;
}

// A section in a packet of its own: the pointer field, table id, length, the body, a CRC the
// reader does not check.
Bytes Section(int pid, uint8_t table, const Bytes& body)
{
    const size_t length = body.size() + 5 + 4;
    Bytes payload { 0, table, uint8_t(0xB0 | length >> 8), uint8_t(length), 0, 1, 0xC1, 0, 0 };
    payload.insert(payload.end(), body.begin(), body.end());
    payload.insert(payload.end(), { 0, 0, 0, 0 });
    return Packet(pid, true, payload);
}

// The PAT: programme numbers and their PMT PIDs.
Bytes Pat(const std::vector<std::pair<int, int>>& programmes)
{
    Bytes body;
    for (const auto& [number, pid] : programmes)
        body.insert(body.end(), { uint8_t(number >> 8), uint8_t(number), uint8_t(0xE0 | pid >> 8), uint8_t(pid) });
    return Section(0, 0x00, body);
}

// A PMT with elementary streams of the stream types given (PIDs from 0x300 on).
Bytes Pmt(int pid, const std::vector<uint8_t>& types)
{
    Bytes body { 0xE3, 0x00, 0xF0, 0x00 }; // PCR PID, no programme descriptors
    int stream = 0x300;
    for (const uint8_t type : types) {
        body.insert(body.end(), { type, uint8_t(0xE0 | stream >> 8), uint8_t(stream), 0xF0, 0x00 });
        ++stream;
    }
    return Section(pid, 0x02, body);
}

// The start of a PES packet with pts.
Bytes PesStart(int64_t pts)
{
    return { 0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 5,
             uint8_t(0x21 | (pts >> 29 & 0x0E)), uint8_t(pts >> 22), uint8_t(pts >> 14 | 1),
             uint8_t(pts >> 7), uint8_t(pts << 1 | 1) };
}

// The packets one after the other, and null packets after them (a reader finds the packets by
// several sync bytes in a row).
Bytes Join(const std::vector<Bytes>& packets)
{
    Bytes all;
    for (const Bytes& packet : packets)
        all.insert(all.end(), packet.begin(), packet.end());
    for (int null = 0; null < 6; ++null) {
        const Bytes packet = Packet(0x1FFF, false, { });
        all.insert(all.end(), packet.begin(), packet.end());
    }
    return all;
}

} // namespace

class TestTransportStream : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programmeWithPicture_data();
    void programmeWithPicture();
    void falsePcrIsReplacedRealJumpKept_data();
    void falsePcrIsReplacedRealJumpKept();
    void falsePcrOfCountedBuffersAsTheProbeChecksThem();
};

void TestTransportStream::programmeWithPicture_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("expected"); // -1: tsdemux's own choice stands
    const auto add = [](const char* row, const Bytes& bytes, int expected) {
        QTest::newRow(row) << QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))
                           << expected;
    };
    const Bytes pat = Pat({ { 1, 0x100 }, { 2, 0x200 }, { 3, 0x280 } });
    const Bytes radio = Pmt(0x100, { 0x04 });
    const Bytes tv = Pmt(0x200, { 0x02, 0x04 });
    const Bytes hd = Pmt(0x280, { 0x1B, 0x0F });
    add("radio first, then TV", Join({ pat, radio, tv, hd }), 2);
    add("teletext and data first, then H.264", Join({ pat, Pmt(0x100, { 0x06, 0x05 }), Pmt(0x200, { 0x0B }), hd }), 3);
    add("TV first", Join({ Pat({ { 2, 0x200 }, { 1, 0x100 } }), tv, radio }), -1);
    add("the TV's PMT parsed first", Join({ pat, tv, radio, hd }), -1);
    add("radio only", Join({ Pat({ { 1, 0x100 } }), radio }), -1);
    add("no PAT", Join({ radio, tv }), -1);
}

void TestTransportStream::programmeWithPicture()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, expected);
    const std::optional<int> programme = platform::gst::ProgrammeToDemux(
        reinterpret_cast<const uint8_t*>(stream.constData()), size_t(stream.size()));
    QCOMPARE(programme.value_or(-1), expected);
}

// PCRs every 40 ms on the video PID, each packet starting a PES whose PTS is 0.7 s ahead, and at
// packet 10 the row's PCR (and PTS): a false PCR is replaced near where the clock stands, a real
// jump or wrap is kept.
void TestTransportStream::falsePcrIsReplacedRealJumpKept_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("pcr");   // at packet 10
    QTest::addColumn<qint64>("pts");   // of the PES starting there; -1: garbage, no PES
    QTest::addColumn<bool>("kept");
    constexpr qint64 Step = ts::Clock * 40 / 1000;
    QTest::newRow("false PCR, garbage payload") << qint64(ts::Clock) << qint64(5'000'000'000) << qint64(-1) << false;
    QTest::newRow("false PCR, the PTS going on") << qint64(ts::Clock) << qint64(77'777'777)
                                                 << qint64(ts::Clock + 10 * Step + ts::Clock * 7 / 10) << false;
    QTest::newRow("real jump, an hour on") << qint64(ts::Clock) << qint64(3601 * ts::Clock)
                                           << qint64(3601 * ts::Clock + ts::Clock * 7 / 10) << true;
    QTest::newRow("real jump back") << qint64(500 * ts::Clock) << qint64(2 * ts::Clock)
                                    << qint64(2 * ts::Clock + ts::Clock / 2) << true;
    QTest::newRow("33-bit wrap") << qint64(ts::Wrap - 5 * Step) << qint64(5 * Step)
                                 << qint64(5 * Step + ts::Clock * 7 / 10) << true;
}

void TestTransportStream::falsePcrIsReplacedRealJumpKept()
{
    QFETCH(qint64, start);
    QFETCH(qint64, pcr);
    QFETCH(qint64, pts);
    QFETCH(bool, kept);
    constexpr qint64 Step = ts::Clock * 40 / 1000;
    std::vector<Bytes> packets;
    for (int index = 0; index < 20; ++index) {
        qint64 clock = (start + index * Step) % ts::Wrap;
        qint64 stamp = (clock + ts::Clock * 7 / 10) % ts::Wrap;
        if (index == 10) {
            clock = pcr;
            stamp = pts;
        } else if (index > 10 && kept) {
            clock = (pcr + (index - 10) * Step) % ts::Wrap;
            stamp = (clock + ts::Clock * 7 / 10) % ts::Wrap;
        }
        packets.push_back(Packet(0x100, stamp >= 0, stamp >= 0 ? PesStart(stamp) : Bytes(8, 0xA5), clock));
    }
    Bytes stream = Join(packets);
    platform::gst::PcrCheck check;
    // In two buffers, as tsdemux pulls them, the jump in the second.
    const size_t half = 8 * ts::PacketSize;
    check.Check(stream.data(), half, 0, false);
    const std::vector<size_t> replaced = check.Check(stream.data() + half, stream.size() - half, half, false);
    const uint8_t* packet = stream.data() + 10 * ts::PacketSize;
    const std::optional<int64_t> after = ts::Pcr(packet);
    QVERIFY(after);
    if (kept) {
        QVERIFY2(replaced.empty(), qPrintable(QStringLiteral("%1 replaced").arg(replaced.size())));
        QCOMPARE(*after, pcr);
    } else {
        QCOMPARE(replaced.size(), size_t(1));
        QCOMPARE(replaced.front() + half, 10 * ts::PacketSize);
        // Where the clock stands at packet 10, by the bytes since packet 9 at the rate before.
        const qint64 expected = start + 10 * Step;
        QVERIFY2(std::abs(*after - expected) <= ts::Clock / 1000,
                 qPrintable(QStringLiteral("%1, expected %2").arg(*after).arg(expected)));
    }
}

// Buffers without offsets (the bytes are counted), each checked as the probe checks it: a dry
// run, then the writing run on the buffer made writable. The dry run leaves the count as it
// found it, so the false PCR gets where the clock stands by the bytes before it (not by those
// and the buffer's again).
void TestTransportStream::falsePcrOfCountedBuffersAsTheProbeChecksThem()
{
    constexpr qint64 Step = ts::Clock * 40 / 1000;
    std::vector<Bytes> packets;
    for (int index = 0; index < 20; ++index) {
        const qint64 clock = index == 10 ? qint64(5'000'000'000) : ts::Clock + index * Step;
        packets.push_back(Packet(0x100, index != 10, index != 10 ? PesStart(clock + ts::Clock * 7 / 10) : Bytes(8, 0xA5),
                                 clock));
    }
    Bytes stream = Join(packets);
    platform::gst::PcrCheck check;
    // The false PCR the second buffer's first: its clock comes from the first buffer.
    const size_t half = 10 * ts::PacketSize;
    for (const auto& [data, size] : { std::pair { stream.data(), half },
                                      std::pair { stream.data() + half, stream.size() - half } }) {
        if (!check.Check(data, size, std::nullopt, true).empty())
            QCOMPARE(check.Check(data, size, std::nullopt, false).size(), size_t(1));
    }
    const std::optional<int64_t> after = ts::Pcr(stream.data() + 10 * ts::PacketSize);
    QVERIFY(after);
    const qint64 expected = ts::Clock + 10 * Step;
    QVERIFY2(std::abs(*after - expected) <= ts::Clock / 1000,
             qPrintable(QStringLiteral("%1, expected %2").arg(*after).arg(expected)));
}

QTEST_GUILESS_MAIN(TestTransportStream)
#include "tst_transportstream.moc"
