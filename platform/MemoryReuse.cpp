#include "platform/MemoryReuse.h"

#include <malloc.h>

namespace platform {

namespace {

// Below this, an allocation comes from the heap: every picture up to HD's (3 MB), and the
// copies the decoder makes of them.
constexpr int MmapThreshold = 4 << 20;
// Free memory at a heap's top beyond this is given back.
constexpr int TrimThreshold = 16 << 20;

} // namespace

void KeepFreedMemoryForReuse()
{
    // glibc adapts both bounds as blocks come and go, and keeps its decoding threads' heaps
    // small: a picture copy freed at a heap's top is given back, and the next one faults its
    // pages in anew (13 µs each on a virtual machine): 2,200 of them in 8 s of an SD clip.
    // Fixed bounds keep those pages, for 1 MB more resident.
    mallopt(M_MMAP_THRESHOLD, MmapThreshold);
    mallopt(M_TRIM_THRESHOLD, TrimThreshold);
}

} // namespace platform
