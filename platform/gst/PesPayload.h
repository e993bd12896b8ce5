#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The start of one elementary stream's first PES payload in MPEG transport stream data.
// Pure over bytes: no GStreamer.
namespace platform::gst {

// Where a search over reads one after another has got to: kept from one read to the next, so
// that a PES ended in one read takes nothing of the next PES from the reads after.
struct PesSearch {
    bool started = false; // the PES start was found
    bool ended = false;   // the next PES of pid started after it
};

// Appends to payload the payload bytes of the first PES packet of pid that starts in data
// (188-byte packets from data's first sync byte; the PES header skipped), from that packet and
// the packets of pid after it, until payload holds want bytes or the next PES starts. Returns
// true once the PES start was found (payload may still be short when data ends). Never reads
// outside data.
bool FirstPesPayload(const uint8_t* data, std::size_t size, int pid, std::size_t want,
                     std::vector<uint8_t>& payload, PesSearch& search);

} // namespace platform::gst
