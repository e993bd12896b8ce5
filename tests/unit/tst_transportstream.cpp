// The transport stream decisions made before tsdemux sees the data: which programme of a
// multiplex to demux, and which PCRs are false (damage) rather than real jumps.

#include "platform/TsPackets.h"
#include "platform/gst/FalsePcr.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/ProgramChoice.h"

#include <QtTest/QTest>

#include <optional>
#include <vector>

namespace ts = platform::ts;
namespace gst = platform::gst;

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
    void initTestCase();
    void programmeWithPicture_data();
    void programmeWithPicture();
    void programmeChosenBeforeTsdemuxReadsItsTable_data();
    void programmeChosenBeforeTsdemuxReadsItsTable();
    void falsePcrIsReplacedRealJumpKept_data();
    void falsePcrIsReplacedRealJumpKept();
    void pcrCheckFollowsTheBytesAsTheyCome_data();
    void pcrCheckFollowsTheBytesAsTheyCome();
    void falsePcrOfCountedBuffersAsTheProbeChecksThem();
};

void TestTransportStream::initTestCase()
{
    gst_init(nullptr, nullptr);
}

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

// The tables come in buffers, and tsdemux reads each right after the choice has seen it: it
// takes a programme only at the first PMT it parses of it, the one asked for or, asked for none,
// the first. Each row's buffers are lists of the packets (the PAT, and PMTs by programme number)
// in them; the programme tsdemux ends up demuxing (-1: none).
void TestTransportStream::programmeChosenBeforeTsdemuxReadsItsTable_data()
{
    QTest::addColumn<QList<QList<int>>>("buffers"); // 0: the PAT; n: programme n's PMT
    QTest::addColumn<QList<int>>("pat");            // the programmes of the PAT, in its order
    QTest::addColumn<int>("demuxed");
    // Programmes 1 and 4 are radio, 2 and 3 TV, 5 teletext.
    QTest::newRow("all in one buffer") << QList<QList<int>> { { 0, 1, 2, 3 } } << QList<int> { 1, 2, 3 } << 2;
    QTest::newRow("the radio's PMT a buffer before the TV's")
        << QList<QList<int>> { { 0, 1 }, { 2, 3 } } << QList<int> { 1, 2, 3 } << 2;
    QTest::newRow("the TV's PMT before the one first in the PAT")
        << QList<QList<int>> { { 0, 1 }, { 3 }, { 2 } } << QList<int> { 1, 2, 3 } << 3;
    QTest::newRow("a programme of the PAT never sent, a TV after it")
        << QList<QList<int>> { { 0, 1 }, { 3 }, { 1 } } << QList<int> { 1, 7, 3 } << 3;
    QTest::newRow("the PAT in a buffer of its own") << QList<QList<int>> { { 0 }, { 5 }, { 1, 2 } }
                                                    << QList<int> { 5, 1, 2 } << 2;
    QTest::newRow("TV first: tsdemux's own choice") << QList<QList<int>> { { 0, 2 }, { 1 } } << QList<int> { 1, 2 } << 2;
    QTest::newRow("two radios, one a buffer later: one of them")
        << QList<QList<int>> { { 0, 1 }, { 4 } } << QList<int> { 1, 4 } << 4;
}

void TestTransportStream::programmeChosenBeforeTsdemuxReadsItsTable()
{
    QFETCH(QList<QList<int>>, buffers);
    QFETCH(QList<int>, pat);
    QFETCH(int, demuxed);
    const QMap<int, std::vector<uint8_t>> types { { 1, { 0x04 } }, { 2, { 0x02, 0x04 } }, { 3, { 0x1B, 0x0F } },
                                                  { 4, { 0x0F } }, { 5, { 0x06 } } };
    std::vector<std::pair<int, int>> entries;
    for (const int number : pat)
        entries.push_back({ number, 0x100 + number });
    platform::gst::ProgrammeTables tables;
    uint64_t offset = 0;
    int asked = -1;
    int taken = -1;
    QSet<int> parsed;
    for (const QList<int>& contents : buffers) {
        std::vector<Bytes> packets;
        for (const int table : contents)
            packets.push_back(table == 0 ? Pat(entries) : Pmt(0x100 + table, types.value(table)));
        const Bytes buffer = Join(packets);
        asked = tables.Read(buffer.data(), buffer.size(), offset);
        offset += buffer.size();
        for (const int table : contents) {
            if (table == 0 || !pat.contains(table) || parsed.contains(table))
                continue;
            parsed.insert(table);
            if (asked == table || (asked == -1 && taken == -1))
                taken = table;
        }
    }
    QCOMPARE(taken, demuxed);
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

namespace {

// The bytes of one buffer, and where it lies in the file (nothing: a buffer without an
// offset); a flush before it, when asked.
struct Step {
    char part;                      // of the clip: 's' its start, 'S' what follows, 'e' its end
    std::optional<uint64_t> offset;
    bool flushFirst = false;
};

constexpr int64_t PcrStep = ts::Clock * 40 / 1000;
constexpr int PartPackets = 24;
constexpr uint64_t EndOffset = 50'000'000; // the end of a two-minute SD recording

// PCR-only packets of the PCR PID, one every 40 ms (no PES headers to go by, as a PCR PID
// of its own has none): the clip's start, what follows it, or its end two minutes on; a
// false PCR at packet falseAt of the end, when given.
Bytes Part(char part, int falseAt = -1)
{
    const int64_t first = part == 'e' ? 120 * ts::Clock : ts::Clock + (part == 'S' ? (PartPackets + 6) * PcrStep : 0);
    std::vector<Bytes> packets;
    for (int index = 0; index < PartPackets; ++index)
        packets.push_back(Packet(0x101, false, { }, index == falseAt ? 5'000'000'000 : first + index * PcrStep));
    return Join(packets);
}

// Where the part is read from, if one is missing from a step.
uint64_t OffsetOf(char part)
{
    return part == 'e' ? EndOffset : part == 'S' ? Part('s').size() : 0;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Step>)

// The check sees the bytes as tsdemux gets them: in pull mode it scans the file's start and
// end before it plays from the start, a seek (the reopen after lost sound) jumps, and a
// flush starts the stream anew. What it knows of the bytes before such a break says nothing
// about those after it: true PCRs after a break come through as they are, and a false one is
// still replaced. Each buffer goes through the probe on a real pad; the rows give the packets
// whose PCR came out changed, as "buffer:packet" ("lost": its PCR taken out).
void TestTransportStream::pcrCheckFollowsTheBytesAsTheyCome_data()
{
    QTest::addColumn<std::vector<Step>>("steps");
    QTest::addColumn<int>("falseAt"); // a false PCR at this packet of the end; -1: none
    QTest::addColumn<QStringList>("changed");
    QTest::newRow("in order") << std::vector<Step> { { 's', 0 }, { 'S', OffsetOf('S') } } << -1 << QStringList();
    QTest::newRow("tsdemux's scan: start, end, start again")
        << std::vector<Step> { { 's', 0 }, { 'e', EndOffset }, { 's', 0 }, { 'S', OffsetOf('S') } } << -1
        << QStringList();
    QTest::newRow("the same bytes twice") << std::vector<Step> { { 's', 0 }, { 's', 0 }, { 'S', OffsetOf('S') } }
                                          << -1 << QStringList();
    QTest::newRow("out of order: what follows first")
        << std::vector<Step> { { 'S', OffsetOf('S') }, { 's', 0 } } << -1 << QStringList();
    QTest::newRow("flushed, no offsets: the start again")
        << std::vector<Step> { { 's', std::nullopt }, { 'S', std::nullopt }, { 's', std::nullopt, true } } << -1
        << QStringList();
    QTest::newRow("false PCR after the jump to the end")
        << std::vector<Step> { { 's', 0 }, { 'e', EndOffset } } << 12 << QStringList { "1:12" };
}

void TestTransportStream::pcrCheckFollowsTheBytesAsTheyCome()
{
    QFETCH(std::vector<Step>, steps);
    QFETCH(int, falseAt);
    QFETCH(QStringList, changed);
    const gst::ElementPtr sink = gst::SinkFloating(gst_element_factory_make("fakesink", nullptr));
    QVERIFY(sink);
    g_object_set(sink.get(), "sync", FALSE, "async", FALSE, nullptr);
    QCOMPARE(gst_element_set_state(sink.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_SUCCESS);
    gst::DropFalsePcrs(sink.get());
    const gst::PadPtr sinkPad(gst_element_get_static_pad(sink.get(), "sink"));
    // What reaches the element: a probe after the check's.
    std::vector<Bytes> received;
    gst_pad_add_probe(
        sinkPad.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            GstMapInfo map { };
            if (gst_buffer_map(GST_PAD_PROBE_INFO_BUFFER(info), &map, GST_MAP_READ)) {
                static_cast<std::vector<Bytes>*>(data)->emplace_back(map.data, map.data + map.size);
                gst_buffer_unmap(GST_PAD_PROBE_INFO_BUFFER(info), &map);
            }
            return GST_PAD_PROBE_OK;
        },
        &received, nullptr);
    const gst::PadPtr source = gst::SinkFloating(gst_pad_new("src", GST_PAD_SRC));
    gst_pad_set_active(source.get(), TRUE);
    QCOMPARE(gst_pad_link(source.get(), sinkPad.get()), GST_PAD_LINK_OK);
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_BYTES);
    gst_pad_push_event(source.get(), gst_event_new_stream_start("ts"));
    gst_pad_push_event(source.get(), gst_event_new_caps(gst::CapsPtr(gst_caps_new_empty_simple("video/mpegts")).get()));
    gst_pad_push_event(source.get(), gst_event_new_segment(&segment));

    std::vector<Bytes> sent;
    for (const Step& step : steps) {
        if (step.flushFirst) {
            gst_pad_push_event(source.get(), gst_event_new_flush_start());
            gst_pad_push_event(source.get(), gst_event_new_flush_stop(TRUE));
            gst_pad_push_event(source.get(), gst_event_new_segment(&segment));
        }
        sent.push_back(Part(step.part, step.part == 'e' ? falseAt : -1));
        GstBuffer* buffer = gst_buffer_new_memdup(sent.back().data(), sent.back().size());
        GST_BUFFER_OFFSET(buffer) = step.offset.value_or(GST_BUFFER_OFFSET_NONE);
        QCOMPARE(gst_pad_push(source.get(), buffer), GST_FLOW_OK);
    }
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    QCOMPARE(received.size(), sent.size());
    QStringList seen;
    for (size_t index = 0; index < sent.size(); ++index) {
        for (int packet = 0; packet < PartPackets; ++packet) {
            const std::optional<int64_t> before = ts::Pcr(sent[index].data() + packet * ts::PacketSize);
            const std::optional<int64_t> after = ts::Pcr(received[index].data() + packet * ts::PacketSize);
            if (before != after)
                seen << QStringLiteral("%1:%2%3").arg(index).arg(packet).arg(after ? "" : " lost");
        }
    }
    QCOMPARE(seen.join(QLatin1Char(' ')), changed.join(QLatin1Char(' ')));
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
