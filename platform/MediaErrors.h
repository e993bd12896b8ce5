#pragma once

#include <cstdint>
#include <string>

// The media layer's result codes and error texts, part of the MediaStream contract: whatever
// implements the layer raises EOleSysError with these codes.
namespace platform {

// Negative, as failed results are.
namespace media_error {
constexpr int32_t Base = static_cast<int32_t>(0x80040200u);
constexpr int32_t InitFailed = Base + 0x01;      // GStreamer could not be initialised
constexpr int32_t NotInitialised = Base + 0x02;  // the device was made before GStreamer
constexpr int32_t MissingElement = Base + 0x03;  // an element every playback needs is missing
constexpr int32_t CreateFailed = Base + 0x04;    // the pipeline could not be made
constexpr int32_t NoVideoDevice = Base + 0x05;   // video stream added without a device
constexpr int32_t BadFrameSize = Base + 0x06;    // video stream added with an empty size
constexpr int32_t NoAudioOutput = Base + 0x07;   // no audio output can be opened
constexpr int32_t NotRegularFile = Base + 0x08;  // missing, a folder, a FIFO, a device
constexpr int32_t OpenFailed = Base + 0x09;      // the decoders cannot open the file
constexpr int32_t OpenTimedOut = Base + 0x0a;    // no preroll within the bound
constexpr int32_t NoVideo = Base + 0x0b;         // the file has no decodable video stream
constexpr int32_t NotOpened = Base + 0x0c;       // a step that needs an opened file
constexpr int32_t RunFailed = Base + 0x0d;       // the pipeline refused to play
} // namespace media_error

// The text of a media framework's message for an error box: trailing blanks, control
// characters and full stops removed (the box adds its own full stop). Null gives "".
std::string MediaErrorText(const char* frameworkText);

} // namespace platform
