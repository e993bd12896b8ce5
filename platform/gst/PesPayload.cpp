/*
 * Gathers up to want bytes from the first PES packet of one pid in 188-byte transport stream
 * packets. Both payload and search carry over between calls, so a further call appends to what is
 * there.
 */
#include "platform/gst/PesPayload.h"

#include <algorithm>

namespace platform::gst {

namespace {

constexpr std::size_t Packet = 188;

} // namespace

bool FirstPesPayload(const uint8_t* data, std::size_t size, int pid, std::size_t want,
                     std::vector<uint8_t>& payload, PesSearch& search)
{
    if (search.ended)
        return true;
    std::size_t at = 0;
    while (at < size && data[at] != 0x47)
        ++at;
    for (; at + Packet <= size && payload.size() < want; at += Packet) {
        const uint8_t* packet = data + at;
        if (packet[0] != 0x47 || ((packet[1] & 0x1F) << 8 | packet[2]) != pid)
            continue;
        const bool unitStart = packet[1] & 0x40;
        const int control = packet[3] >> 4 & 0x03;
        if (!(control & 0x01))
            continue; // no payload
        std::size_t from = 4;
        // The adaptation field's length byte does not count itself: a length of 7 moves from to
        // 12.
        if (control & 0x02)
            from += 1 + packet[4];
        if (from >= Packet)
            continue;
        if (unitStart) {
            if (search.started) {
                search.ended = true; // the next PES
                return true;
            }
            const uint8_t* pes = packet + from;
            const std::size_t left = Packet - from;
            if (left < 9 || pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
                continue;
            // With from at 4 and pes[8] at 5, the payload starts at 18. A header that just fills
            // the packet still starts the search, adding no bytes.
            from += 9 + pes[8];
            if (from > Packet)
                continue;
            search.started = true;
        } else if (!search.started) {
            continue;
        }
        const std::size_t take = std::min(Packet - from, want - payload.size());
        payload.insert(payload.end(), packet + from, packet + from + take);
    }
    // True once a PES has started, even with fewer than want bytes.
    return search.started;
}

} // namespace platform::gst
