#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Reading MPEG transport stream packets (ISO/IEC 13818-1) in place: the few fields the media
// layer looks at before the demuxer does.
namespace platform::ts {

inline constexpr std::size_t PacketSize = 188;
inline constexpr uint8_t SyncByte = 0x47;
// The 33-bit time stamps' clock and their wrap.
inline constexpr int64_t Clock = 90000;
inline constexpr int64_t Wrap = int64_t(1) << 33;

// The stride of the packets in data (188, 192 for M2TS, 204 with error correction), found
// from the sync bytes of several packets in a row from offset on, and the offset of the first
// sync byte; nothing when data holds no run of packets.
struct Framing {
    std::size_t first = 0;
    std::size_t stride = PacketSize;
};
std::optional<Framing> FindFraming(const uint8_t* data, std::size_t size);

// One packet's fields; packet points at its sync byte, PacketSize bytes readable.
inline int Pid(const uint8_t* packet) { return (packet[1] & 0x1F) << 8 | packet[2]; }
inline bool UnitStart(const uint8_t* packet) { return packet[1] & 0x40; }
inline bool HasAdaptation(const uint8_t* packet) { return packet[3] & 0x20; }

// The offset of the payload in the packet, or nothing without one (or a bad adaptation
// field length).
std::optional<std::size_t> PayloadOffset(const uint8_t* packet);

// The PCR's base (90 kHz) of the packet's adaptation field, when it has one.
std::optional<int64_t> Pcr(const uint8_t* packet);

// The PTS of the PES header the packet starts, when it starts one that carries a PTS.
std::optional<int64_t> PesPts(const uint8_t* packet);

// b - a on the 33-bit clock, taken the short way round the wrap.
inline int64_t ClockDifference(int64_t a, int64_t b)
{
    int64_t difference = (b - a) % Wrap;
    if (difference < 0)
        difference += Wrap;
    return difference >= Wrap / 2 ? difference - Wrap : difference;
}

} // namespace platform::ts
