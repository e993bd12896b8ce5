#pragma once

#include <gst/gst.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Damaged transport streams carry false PCRs: garbage in an adaptation field whose PCR flag
// happens to be set. tsdemux takes each PCR for the truth, and a false one far from the
// stream's clock makes it start a new time base ("GAP detected"): the pictures and sound after
// it get times hours off and the clip stands still for good. Its own way out, ignore-pcr,
// times everything by the PTS alone and then stops at every real jump (two recordings joined
// an hour apart end after the first picture). So each PCR is checked before tsdemux sees it,
// against the time stamps of the streams around it: it is kept when it goes on from the PCR
// before it on its PID (0 to 1 s later), or when a PES header's PTS of any stream before it or
// in the packets after it lies where a PTS is at that PCR (up to 1 s before it, 5 s after):
// a real jump moves the PTS with the PCR, a false PCR stands alone. A false PCR is replaced by
// where the clock stands by the bytes sent since the last true one, at the rate between the
// true ones before it: merely taking it out would leave tsdemux a gap without PCR as long as
// the damage, which it takes for a jump of 0.5 s, and the pictures after the damage would
// come that much early for the sound's clock (too late to be shown, one group of pictures).
namespace platform::gst {

// What the check knows of a stream between buffers. It holds only while the bytes come in
// order: tsdemux in pull mode reads the file's start, then its end, then plays from the start;
// a seek jumps. What came before a break says nothing of the PCRs after it.
class PcrCheck {
public:
    // Replaces the false PCRs of the packets in data (size bytes, whole packets from the first
    // sync byte found; offset: where data lies in the stream, when known); returns the offsets
    // in data of the packets it changed (or, on a dry run, would change, data left as it is).
    // Bytes at an offset other than where the last ones ended start the check anew.
    std::vector<std::size_t> Check(uint8_t* data, std::size_t size, std::optional<uint64_t> offset,
                                   bool dryRun);

    // Forgets what it knows: the bytes after a flush or a new segment need not follow those
    // before.
    void Restart();

private:
    // A PCR PID's clock: its last PCR (true or estimated), where in the stream that came, and
    // the stream's rate between true ones (0: not known yet).
    struct Clock {
        int64_t pcr = 0;
        uint64_t position = 0;
        double ticksPerByte = 0;
    };

    bool Plausible(int pid, int64_t pcr, const uint8_t* data, std::size_t from, std::size_t size,
                   std::size_t stride) const;

    std::map<int, Clock> m_clocks;    // by PID
    std::map<int, int64_t> m_lastPts; // by PID: the latest PTS of a PES header
    uint64_t m_counted = 0;           // where the last bytes ended (counted for those without an offset)
};

// Sets the check up before tsdemux (a probe on its sink pad: its buffers, and the flushes and
// segments that break their order).
void DropFalsePcrs(GstElement* tsdemux);

} // namespace platform::gst
