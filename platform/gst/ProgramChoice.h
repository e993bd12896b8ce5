#pragma once

#include <gst/gst.h>

#include <cstddef>
#include <cstdint>
#include <optional>

// Which programme of a transport stream multiplex plays. tsdemux demuxes the first programme
// whose PMT it parses, a radio programme as readily as a TV programme: a multiplex whose first
// PMT is a radio's (or data's, or teletext's) would play that sound and no picture. The file's
// first PAT and PMTs are read beforehand, and tsdemux told to demux the first programme, in
// the PAT's order, that has a picture, with its own sound; a file whose first PMT has a
// picture is left to tsdemux as it is.
namespace platform::gst {

// The programme number tsdemux should be given for the transport stream that begins with
// data (size bytes): nothing when its own choice shows a picture, or when no programme has
// one (or data holds no complete PAT and PMTs).
std::optional<int> ProgrammeToDemux(const uint8_t* data, std::size_t size);

// Tells tsdemux, made by a playbin for a local file, which programme to demux (the file's first
// few megabytes are read for it).
void ChooseProgramme(GstElement* tsdemux);

} // namespace platform::gst
