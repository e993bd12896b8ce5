#pragma once

#include <gst/gst.h>

#include <optional>
#include <string>
#include <vector>

// Which decoder plays each stream of a clip, chosen when playbin plugs it: by what each can
// decode, in GStreamer's order of rank, with these exceptions, each for one format only:
// - left out where they cannot decode the stream: openh264dec for interlaced (field-coded)
//   H.264, which it refuses ("frame_mbs_only_flag (0) not supported"), and libde265dec for
//   HEVC of more than 8 bits, whose 10-bit path corrupts the heap and aborts the process
//   (also without this viewer: filesrc ! tsdemux ! h265parse ! libde265dec ! fakesink);
// - preferred where they decode the format as well at less cost: mpeg2dec for MPEG-1/2 video
//   and mpg123audiodec for MPEG audio layers I and II, so that an MPEG-2 clip with MP2 or AC-3
//   sound never loads gst-libav and the libraries it maps (~35 MB resident).
// A preference needs a way back: decodebin tries the next decoder only when linking fails, so a
// decoder that accepts the caps and then errors before its first output would end the clip.
// Such a decoder is named by ReplaceableDecoder, and the clip is opened again without it
// (left out): its next candidate for the same caps decodes it.
// Every picture is decoded at its full size, also a large one: decoding it reduced ("lowres")
// saved no CPU, and taking a picture apart before the filtered stretch sees it shows false
// patterns.
namespace platform::gst {

// The factories a new playbin is not to plug at all (they failed on its clip before).
void LeaveOutDecoders(GstElement* playbin, const std::vector<std::string>& leftOut);

// Call on each decodebin a playbin makes (after LeaveOutDecoders on that playbin).
void SteerDecoders(GstElement* decodebin);

// Call on each decoder playbin makes: ReplaceableDecoder then knows whether it gave output.
void NoteFirstOutput(GstElement* decoder);

// For an error message: the factory name of the decoder it came from when that decoder has
// not given any output yet and another decoder (none of leftOut) can take its stream.
std::optional<std::string> ReplaceableDecoder(GstMessage* error, const std::vector<std::string>& leftOut);

// Whether factory may decode a stream of caps (the rules above that leave decoders out).
bool CanDecode(GstElementFactory* factory, const GstCaps* caps);

} // namespace platform::gst
