// The framing of a stream's first audio frame header over any payload bytes, in a copy of
// exactly the input's size: what is found must be a header of that framing, and the same
// wherever the payload begins after bytes that cannot start a header.
#include "FuzzCheck.h"

#include "platform/gst/AudioFrameHeader.h"

#include <vector>

using platform::gst::AudioFraming;
using platform::gst::FirstAudioFraming;

namespace {

// Whether some sync word in data has the layer bits (and for ADTS the ID) of framing.
bool HasHeaderOf(const std::vector<uint8_t>& data, AudioFraming framing)
{
    for (std::size_t at = 0; at + 4 <= data.size(); ++at) {
        if (data[at] != 0xFF || (data[at + 1] & 0xE0) != 0xE0)
            continue;
        const bool layerZero = (data[at + 1] & 0x06) == 0;
        const bool adts = layerZero && (data[at + 1] & 0xF0) == 0xF0;
        const bool idSet = data[at + 1] & 0x08;
        if ((framing == AudioFraming::MpegAudio && !layerZero) || (framing == AudioFraming::AdtsMpeg2 && adts && idSet)
            || (framing == AudioFraming::AdtsMpeg4 && adts && !idSet))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> payload(data, data + size);
    const AudioFraming framing = FirstAudioFraming(payload.data(), payload.size());
    if (framing != AudioFraming::Unknown)
        FUZZ_CHECK(HasHeaderOf(payload, framing));

    // Zero bytes neither start a sync word nor end one.
    std::vector<uint8_t> later(3, 0x00);
    later.insert(later.end(), payload.begin(), payload.end());
    FUZZ_CHECK(FirstAudioFraming(later.data(), later.size()) == framing);
    return 0;
}
