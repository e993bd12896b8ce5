#include "platform/TsPackets.h"

namespace platform::ts {

namespace {
// Sync bytes in a row that make a stride certain.
constexpr int RunNeeded = 5;
} // namespace

std::optional<Framing> FindFraming(const uint8_t* data, std::size_t size)
{
    for (const std::size_t stride : { std::size_t(188), std::size_t(192), std::size_t(204) }) {
        for (std::size_t first = 0; first < stride && first + RunNeeded * stride <= size; ++first) {
            int run = 0;
            while (run < RunNeeded && data[first + std::size_t(run) * stride] == SyncByte)
                ++run;
            if (run == RunNeeded)
                return Framing { first, stride };
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> PayloadOffset(const uint8_t* packet)
{
    const int control = packet[3] >> 4 & 3;
    if (!(control & 1))
        return std::nullopt;
    std::size_t offset = 4;
    if (control & 2)
        offset += 1 + packet[4];
    if (offset >= PacketSize)
        return std::nullopt;
    return offset;
}

std::optional<int64_t> Pcr(const uint8_t* packet)
{
    // Adaptation field length, then its flags; the PCR needs 7 bytes.
    if (!HasAdaptation(packet) || packet[4] < 7 || packet[4] > 183 || !(packet[5] & 0x10))
        return std::nullopt;
    const uint8_t* p = packet + 6;
    return int64_t(p[0]) << 25 | int64_t(p[1]) << 17 | int64_t(p[2]) << 9 | int64_t(p[3]) << 1
        | int64_t(p[4] >> 7);
}

std::optional<int64_t> PesPts(const uint8_t* packet)
{
    if (!UnitStart(packet))
        return std::nullopt;
    const std::optional<std::size_t> offset = PayloadOffset(packet);
    if (!offset || *offset + 14 > PacketSize)
        return std::nullopt;
    const uint8_t* pes = packet + *offset;
    // A start code, a stream id of audio, video or private data, the MPEG-2 header's marker
    // bits and the PTS flag.
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || pes[3] < 0xBD || (pes[6] & 0xC0) != 0x80
        || !(pes[7] & 0x80))
        return std::nullopt;
    const uint8_t* p = pes + 9;
    if (!(p[0] & 1) || !(p[2] & 1) || !(p[4] & 1)) // the marker bits of a real PTS
        return std::nullopt;
    return int64_t(p[0] >> 1 & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15
        | int64_t(p[3]) << 7 | int64_t(p[4] >> 1);
}

} // namespace platform::ts
