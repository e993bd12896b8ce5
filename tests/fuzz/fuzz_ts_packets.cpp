// The transport stream packet reader: the framing found in any bytes, and each packet's fields,
// read from a copy of exactly one packet so that ASan sees any read past it.
#include "FuzzCheck.h"

#include "platform/TsPackets.h"

#include <vector>

namespace ts = platform::ts;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    const std::optional<ts::Framing> framing = ts::FindFraming(bytes.data(), bytes.size());
    if (!framing)
        return 0;
    FUZZ_CHECK(framing->first < framing->stride && framing->first + ts::PacketSize <= size);
    FUZZ_CHECK(bytes[framing->first] == ts::SyncByte);
    for (size_t at = framing->first; at + ts::PacketSize <= size; at += framing->stride) {
        const std::vector<uint8_t> packet(bytes.begin() + std::ptrdiff_t(at),
                                          bytes.begin() + std::ptrdiff_t(at + ts::PacketSize));
        FUZZ_CHECK(ts::Pid(packet.data()) < 0x2000);
        if (const std::optional<size_t> payload = ts::PayloadOffset(packet.data()))
            FUZZ_CHECK(*payload >= 4 && *payload < ts::PacketSize);
        const std::optional<int64_t> pcr = ts::Pcr(packet.data());
        const std::optional<int64_t> pts = ts::PesPts(packet.data());
        for (const std::optional<int64_t>& stamp : { pcr, pts })
            FUZZ_CHECK(!stamp || (*stamp >= 0 && *stamp < ts::Wrap));
        if (pcr && pts) {
            // The short way round the wrap, and back to where it started.
            const int64_t difference = ts::ClockDifference(*pcr, *pts);
            FUZZ_CHECK(difference >= -ts::Wrap / 2 && difference < ts::Wrap / 2);
            FUZZ_CHECK(((*pcr + difference) % ts::Wrap + ts::Wrap) % ts::Wrap == *pts);
        }
    }
    return 0;
}
