#pragma once

#include <gst/gst.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Which programme of a transport stream multiplex plays. tsdemux demuxes the first programme
// whose PMT it parses, a radio programme as readily as a TV programme: a multiplex whose first
// PMT is a radio's (or data's, or teletext's) would play that sound and no picture. The PAT and
// PMTs are read from the packets on their way to tsdemux, and before it reads each buffer it is
// told which programme to demux: left to its own choice when the first PMT has a picture;
// else the first programme, in the PAT's order, known to have a picture; else, while some
// programme's PMT has not come yet, the first of those (tsdemux passes over the others until
// it is known). tsdemux takes a programme only when it parses its PMT the first time, so the
// choice must stand before then.
namespace platform::gst {

class ProgrammeTables {
public:
    // Reads the PAT and PMTs in data (size bytes, whole packets from the first sync byte found;
    // offset: where data lies in the stream, when known, so that no section is put together
    // across a break) and returns the programme tsdemux should demux before it reads them
    // (-1: its own choice).
    int Read(const uint8_t* data, std::size_t size, std::optional<uint64_t> offset);

    // Whether the choice stands whatever comes next (or the tables are not coming).
    bool Settled() const { return m_settled; }

private:
    struct Programme {
        int number = 0;
        int pmtPid = 0;
        std::optional<bool> picture; // known once its PMT is read
    };

    void Take(const std::vector<uint8_t>& section, int pid);
    int Choice();

    std::map<int, std::vector<uint8_t>> m_parts; // by PID: the section put together so far
    std::vector<Programme> m_programmes;         // in the PAT's order
    std::optional<int> m_firstParsed;            // the programme whose PMT came first
    uint64_t m_next = 0;                         // where the last bytes ended
    uint64_t m_read = 0;                         // bytes read in all
    bool m_settled = false;
};

// The programme tsdemux should be given for the transport stream that begins with data (size
// bytes) read in one go: nothing for its own choice.
std::optional<int> ProgrammeToDemux(const uint8_t* data, std::size_t size);

// Tells tsdemux which programme to demux, from the tables in the buffers it is given (a probe
// on its sink pad, gone once the choice is settled).
void ChooseProgramme(GstElement* tsdemux);

} // namespace platform::gst
