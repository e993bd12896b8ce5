#include "platform/gst/AudioFrameHeader.h"

namespace platform::gst {

namespace {

constexpr std::size_t AdtsHeaderSize = 7; // without its CRC

bool AdtsSync(const uint8_t* at) { return at[0] == 0xFF && (at[1] & 0xF6) == 0xF0; }

// ADTS: 12 sync bits, ID, layer 00, protection absent; then the profile, the sampling
// frequency index (13 to 15 reserved) and a 13-bit frame length that counts the header.
bool ValidAdts(const uint8_t* data, std::size_t size, std::size_t at)
{
    if (at + AdtsHeaderSize > size || !AdtsSync(data + at))
        return false;
    const uint8_t* header = data + at;
    if ((header[2] >> 2 & 0x0F) > 12)
        return false;
    const std::size_t length = std::size_t(header[3] & 0x03) << 11 | std::size_t(header[4]) << 3 | header[5] >> 5;
    const std::size_t headerSize = (header[1] & 0x01) ? AdtsHeaderSize : AdtsHeaderSize + 2;
    if (length < headerSize)
        return false;
    const std::size_t next = at + length;
    return next + 2 > size || AdtsSync(data + next);
}

// MPEG audio: 11 sync bits, the version (01 reserved), the layer (00 reserved), then the
// bitrate index (1111 reserved) and the sampling frequency (11 reserved).
bool ValidMpegAudio(const uint8_t* data, std::size_t size, std::size_t at)
{
    if (at + 4 > size)
        return false;
    const uint8_t* header = data + at;
    return header[0] == 0xFF && (header[1] & 0xE0) == 0xE0 && (header[1] >> 3 & 0x03) != 0x01
        && (header[1] >> 1 & 0x03) != 0x00 && (header[2] >> 4) != 0x0F && (header[2] >> 2 & 0x03) != 0x03;
}

} // namespace

AudioFraming FirstAudioFraming(const uint8_t* data, std::size_t size)
{
    for (std::size_t at = 0; at + 1 < size; ++at) {
        if (data[at] != 0xFF || (data[at + 1] & 0xE0) != 0xE0)
            continue;
        if (ValidAdts(data, size, at))
            return (data[at + 1] & 0x08) ? AudioFraming::AdtsMpeg2 : AudioFraming::AdtsMpeg4;
        if (ValidMpegAudio(data, size, at))
            return AudioFraming::MpegAudio;
    }
    return AudioFraming::Unknown;
}

} // namespace platform::gst
