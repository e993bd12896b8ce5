/*
 * Reassembles the programme tables of a transport stream from its packets and derives from them
 * the programme number to set on tsdemux. ChooseProgramme puts a probe on the demuxer's sink pad;
 * for each buffer the probe calls ProgrammeTables::Read, which feeds packets through Complete and
 * Take and then asks Choice for the number. One ProgrammeTables carries all state between buffers,
 * so buffers must arrive in stream order. ProgrammeToDemux runs the same reading once over a block
 * of memory, without a pipeline.
 */
#include "platform/gst/ProgramChoice.h"

#include "platform/gst/GstPtr.h"
#include "platform/TsPackets.h"

#include <algorithm>

namespace platform::gst {

namespace {

// The PAT and PMTs come within the first ~0.5 s of a broadcast: a few megabytes even of HD.
// Past that the tables are not coming, and the choice stands as it is.
constexpr uint64_t TablesWithin = 4 * 1024 * 1024;

// Stream types of pictures: MPEG-1/2, MPEG-4 part 2, H.264, HEVC, CAVS, Dirac, VC-1.
bool IsPictureType(uint8_t type)
{
    switch (type) {
    case 0x01: case 0x02: case 0x10: case 0x1B: case 0x24: case 0x42: case 0xD1: case 0xEA:
        return true;
    default:
        return false;
    }
}

// The whole section the packet completes, if any; part: what the packet's PID has put together.
std::optional<std::vector<uint8_t>> Complete(const uint8_t* packet, std::vector<uint8_t>& part)
{
    // A packet with no payload offset leaves part as it was, so a section can go on in a later
    // packet of the PID.
    const std::optional<std::size_t> offset = ts::PayloadOffset(packet);
    if (!offset)
        return std::nullopt;
    const uint8_t* payload = packet + *offset;
    const std::size_t size = ts::PacketSize - *offset;
    if (ts::UnitStart(packet)) {
        // The first payload byte of a unit start counts the bytes that still belong to the
        // previous section; the new one begins after them. With pointer 0 it starts at payload[1].
        const std::size_t pointer = payload[0];
        if (pointer + 1 >= size)
            return std::nullopt;
        part.assign(payload + 1 + pointer, payload + size);
    } else if (!part.empty()) {
        part.insert(part.end(), payload, payload + size);
    }
    if (part.size() < 3)
        return std::nullopt;
    // The 12-bit length counts what follows the first three bytes. A PAT with one programme has
    // length 13, so 16 bytes in all: 8 of header, 4 of entry, 4 of CRC.
    const std::size_t length = 3 + ((part[1] & 0x0F) << 8 | part[2]);
    if (part.size() < length)
        return std::nullopt;
    std::vector<uint8_t> section(part.begin(), part.begin() + std::ptrdiff_t(length));
    // Drops the stuffing behind the section too. With part empty, further packets of the PID are
    // ignored until the next unit start.
    part.clear();
    return section;
}

GstPadProbeReturn ReadTables(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto& tables = *static_cast<ProgrammeTables*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer)
        return GST_PAD_PROBE_OK;
    GstMapInfo map { };
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_OK;
    const std::optional<uint64_t> offset
        = GST_BUFFER_OFFSET_IS_VALID(buffer) ? std::optional<uint64_t>(GST_BUFFER_OFFSET(buffer)) : std::nullopt;
    const int programme = tables.Read(map.data, map.size, offset);
    gst_buffer_unmap(buffer, &map);
    // The probe runs in the thread that hands tsdemux its data, before it reads it.
    if (ObjectPtr<GstElement> tsdemux { gst_pad_get_parent_element(pad) }) {
        int asked = -1;
        g_object_get(tsdemux.get(), "program-number", &asked, nullptr);
        // Set only on a change, as Read gives the same number for buffer after buffer while it
        // waits for a PMT.
        if (asked != programme) {
            GST_INFO_OBJECT(tsdemux.get(), "programme %d asked for", programme);
            g_object_set(tsdemux.get(), "program-number", programme, nullptr);
        }
    }
    // Removing the probe also deletes tables through its destroy notify, so nothing may use them
    // after this return.
    return tables.Settled() ? GST_PAD_PROBE_REMOVE : GST_PAD_PROBE_OK;
}

} // namespace

int ProgrammeTables::Read(const uint8_t* data, std::size_t size, std::optional<uint64_t> offset)
{
    if (offset && *offset != m_next)
        m_parts.clear(); // a section begun before a break does not go on after it
    // Without an offset the data is taken to follow on directly from the last.
    m_next = offset.value_or(m_next) + size;
    m_read += size;
    if (const std::optional<ts::Framing> framing = ts::FindFraming(data, size); framing && !m_settled) {
        for (std::size_t at = framing->first; at + ts::PacketSize <= size; at += framing->stride) {
            const uint8_t* packet = data + at;
            if (packet[0] != ts::SyncByte)
                continue;
            const int pid = ts::Pid(packet);
            // PID 0 carries the PAT. PMT PIDs are known only from it, so a PMT that comes before
            // the PAT is passed over and caught when it is repeated.
            if (pid != 0 && std::none_of(m_programmes.begin(), m_programmes.end(),
                                         [&](const Programme& p) { return p.pmtPid == pid; }))
                continue;
            if (const std::optional<std::vector<uint8_t>> section = Complete(packet, m_parts[pid]))
                Take(*section, pid);
        }
    }
    const int choice = Choice();
    if (!m_settled && m_read >= TablesWithin) {
        m_settled = true;
        return -1; // whatever programme tsdemux meets next, rather than one that never comes
    }
    return choice;
}

void ProgrammeTables::Take(const std::vector<uint8_t>& s, int pid)
{
    // Guarantees that s[10] and s[11] exist and that taking off the 4 CRC bytes cannot wrap
    // around.
    if (s.size() < 12)
        return;
    const std::size_t end = s.size() - 4; // before the CRC
    // Only the first PAT counts: later ones find m_programmes filled and fall through to the
    // return below.
    if (pid == 0 && s[0] == 0x00 && m_programmes.empty()) {
        for (std::size_t entry = 8; entry + 4 <= end; entry += 4) {
            const int number = s[entry] << 8 | s[entry + 1];
            if (number != 0) // 0 is the network information's PID
                m_programmes.push_back({ number, (s[entry + 2] & 0x1F) << 8 | s[entry + 3], { } });
        }
        return;
    }
    const auto pmt = std::find_if(m_programmes.begin(), m_programmes.end(),
                                  [&](const Programme& p) { return p.pmtPid == pid; });
    if (pid == 0 || s[0] != 0x02 || pmt == m_programmes.end() || pmt->picture)
        return;
    bool picture = false;
    // Stream entries follow the programme descriptors, whose 12-bit length is in s[10] and s[11].
    // Each entry is 5 bytes plus its own descriptors: with 6 bytes of those, the next begins 11
    // further on.
    std::size_t entry = 12 + ((s[10] & 0x0F) << 8 | s[11]);
    while (entry + 5 <= end) {
        picture = picture || IsPictureType(s[entry]);
        entry += 5 + ((s[entry + 3] & 0x0F) << 8 | s[entry + 4]);
    }
    pmt->picture = picture;
    if (!m_firstParsed)
        m_firstParsed = pmt->number;
}

// Say the PAT lists 1, 2, 3 and the PMT of 2, a radio, comes first: the answer is 1, still
// unknown. If 1 proves to have no picture it becomes 3, and once 3 shows one, 3 is settled.
int ProgrammeTables::Choice()
{
    if (!m_firstParsed)
        return -1;
    // Always found: m_firstParsed is taken from an entry of m_programmes, and entries are never
    // removed.
    const auto first = std::find_if(m_programmes.begin(), m_programmes.end(),
                                    [&](const Programme& p) { return p.number == *m_firstParsed; });
    if (first->picture.value_or(false)) {
        m_settled = true;
        return -1;
    }
    const auto picture = std::find_if(m_programmes.begin(), m_programmes.end(),
                                      [](const Programme& p) { return p.picture.value_or(false); });
    if (picture != m_programmes.end()) {
        m_settled = true;
        return picture->number;
    }
    const auto unknown = std::find_if(m_programmes.begin(), m_programmes.end(),
                                      [](const Programme& p) { return !p.picture; });
    if (unknown != m_programmes.end())
        return unknown->number;
    m_settled = true; // no programme has a picture
    return -1;
}

std::optional<int> ProgrammeToDemux(const uint8_t* data, std::size_t size)
{
    ProgrammeTables tables;
    // The answer need not be settled: when data ends before some PMT, it can be a programme whose
    // streams are still unknown.
    const int programme = tables.Read(data, size, 0);
    return programme < 0 ? std::nullopt : std::optional<int>(programme);
}

void ChooseProgramme(GstElement* tsdemux)
{
    PadPtr sink(gst_element_get_static_pad(tsdemux, "sink"));
    // The probe owns the new tables, which are freed when it is removed or the pad goes away.
    if (sink)
        gst_pad_add_probe(sink.get(), GST_PAD_PROBE_TYPE_BUFFER, ReadTables, new ProgrammeTables,
                          [](gpointer data) { delete static_cast<ProgrammeTables*>(data); });
}

} // namespace platform::gst
