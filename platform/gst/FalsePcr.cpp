#include "platform/gst/FalsePcr.h"

#include "platform/gst/GstPtr.h"
#include "platform/TsPackets.h"

#include <cmath>

namespace platform::gst {

namespace {

// A PCR follows the one before it on its PID within this (broadcast sends one every 40 ms at
// most; lost packets stretch that).
constexpr int64_t MaxStep = 1 * ts::Clock;
// Where a PTS lies from the PCR of the moment its data is sent: after it by the decoder's
// buffer time (up to a few seconds), before it only by a little.
constexpr int64_t PtsEarliest = -1 * ts::Clock;
constexpr int64_t PtsLatest = 5 * ts::Clock;
// How far ahead a jump's PCR looks for the PTS that confirm it (~15 ms of HD).
constexpr std::size_t LookAhead = 64;

bool PtsFits(int64_t pcr, int64_t pts)
{
    const int64_t ahead = ts::ClockDifference(pcr, pts);
    return ahead >= PtsEarliest && ahead <= PtsLatest;
}

// Writes pcr (its base; no extension) as the packet's only adaptation field entry.
void WritePcr(uint8_t* packet, int64_t pcr)
{
    packet[5] = uint8_t((packet[5] & 0xE0) | 0x10);
    packet[6] = uint8_t(pcr >> 25);
    packet[7] = uint8_t(pcr >> 17);
    packet[8] = uint8_t(pcr >> 9);
    packet[9] = uint8_t(pcr >> 1);
    packet[10] = uint8_t((pcr & 1) << 7 | 0x7E);
    packet[11] = 0;
}

GstPadProbeReturn CheckData(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& check = *static_cast<PcrCheck*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_BOTH) {
        const GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
        if (type == GST_EVENT_FLUSH_STOP || type == GST_EVENT_SEGMENT)
            check.Restart();
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer)
        return GST_PAD_PROBE_OK;
    GstMapInfo map { };
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_OK;
    // Where the buffer lies in the stream: its offset (pull mode, a file's push mode), else
    // counted.
    const std::optional<uint64_t> offset
        = GST_BUFFER_OFFSET_IS_VALID(buffer) ? std::optional<uint64_t>(GST_BUFFER_OFFSET(buffer)) : std::nullopt;
    // Read first: a copy is made only for a buffer that holds a false PCR.
    const bool clear = !check.Check(map.data, map.size, offset, true).empty();
    gst_buffer_unmap(buffer, &map);
    if (!clear)
        return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    if (gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
        check.Check(map.data, map.size, offset, false);
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

bool PcrCheck::Plausible(int pid, int64_t pcr, const uint8_t* data, std::size_t from,
                         std::size_t size, std::size_t stride) const
{
    if (m_clocks.empty() && m_lastPts.empty())
        return true; // nothing to go by yet
    if (const auto clock = m_clocks.find(pid); clock != m_clocks.end()) {
        const int64_t step = ts::ClockDifference(clock->second.pcr, pcr);
        if (step >= 0 && step <= MaxStep)
            return true;
    }
    for (const auto& [stream, pts] : m_lastPts) {
        if (PtsFits(pcr, pts))
            return true;
    }
    std::size_t seen = 0;
    for (std::size_t at = from; at + ts::PacketSize <= size && seen < LookAhead; at += stride, ++seen) {
        if (data[at] != ts::SyncByte)
            continue;
        if (const std::optional<int64_t> pts = ts::PesPts(data + at); pts && PtsFits(pcr, *pts))
            return true;
    }
    return false;
}

std::vector<std::size_t> PcrCheck::Check(uint8_t* data, std::size_t size, std::optional<uint64_t> offset,
                                         bool dryRun)
{
    std::vector<std::size_t> replaced;
    // A dry run that finds a false PCR leaves what it learnt behind: the same buffer is checked
    // again, made writable.
    const std::map<int, Clock> clocks = m_clocks;
    const std::map<int, int64_t> lastPts = m_lastPts;
    const uint64_t counted = m_counted;
    if (offset && *offset != m_counted)
        Restart();
    const uint64_t base = offset.value_or(m_counted);
    const std::optional<ts::Framing> framing = ts::FindFraming(data, size);
    if (!framing) {
        m_counted = base + size;
        return replaced;
    }
    for (std::size_t at = framing->first; at + ts::PacketSize <= size; at += framing->stride) {
        uint8_t* packet = data + at;
        if (packet[0] != ts::SyncByte)
            continue;
        const int pid = ts::Pid(packet);
        const uint64_t position = base + at;
        if (const std::optional<int64_t> pcr = ts::Pcr(packet)) {
            const auto known = m_clocks.find(pid);
            if (Plausible(pid, *pcr, data, at, size, framing->stride)) {
                Clock next { *pcr, position, 0 };
                if (known != m_clocks.end()) {
                    // The rate, from two PCRs in a row not far apart.
                    const int64_t step = ts::ClockDifference(known->second.pcr, *pcr);
                    next.ticksPerByte = known->second.ticksPerByte;
                    if (step > 0 && step <= MaxStep && position > known->second.position)
                        next.ticksPerByte = double(step) / double(position - known->second.position);
                }
                m_clocks[pid] = next;
            } else {
                replaced.push_back(at);
                if (known != m_clocks.end() && known->second.ticksPerByte > 0
                    && position > known->second.position) {
                    // Where the clock stands by the bytes sent since the last true PCR.
                    Clock& clock = known->second;
                    // Round the wrap before it becomes an integer: offsets far apart (a jump
                    // in a stream's offsets) would take the ticks past what 64 bits hold.
                    const double ticks = std::fmod(double(position - clock.position) * clock.ticksPerByte,
                                                   double(ts::Wrap));
                    const int64_t estimate = (clock.pcr + int64_t(ticks)) % ts::Wrap;
                    clock.pcr = estimate;
                    clock.position = position;
                    if (!dryRun)
                        WritePcr(packet, estimate);
                } else if (!dryRun) {
                    packet[5] &= 0xE0; // no PCR at all: discontinuity, random access and priority stay
                }
            }
        }
        if (const std::optional<int64_t> pts = ts::PesPts(packet))
            m_lastPts[pid] = *pts;
    }
    m_counted = base + size;
    if (dryRun && !replaced.empty()) {
        m_clocks = clocks;
        m_lastPts = lastPts;
        m_counted = counted;
    }
    return replaced;
}

void PcrCheck::Restart()
{
    m_clocks.clear();
    m_lastPts.clear();
}

void DropFalsePcrs(GstElement* tsdemux)
{
    PadPtr sink(gst_element_get_static_pad(tsdemux, "sink"));
    if (sink)
        gst_pad_add_probe(sink.get(),
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                          | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          CheckData, new PcrCheck,
                          [](gpointer data) { delete static_cast<PcrCheck*>(data); });
}

} // namespace platform::gst
