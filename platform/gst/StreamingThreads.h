#pragma once

#include "platform/gst/GstPtr.h"

// The streaming threads of the pipelines that prepare first pictures, kept for the next ones.
// GStreamer's own pool hands each task a thread of GLib's shared pool, which keeps two idle
// threads at most: nearly every preparation ran on new threads, and glibc gives each new thread
// an arena of its own (up to 16 on two cores) where what it frees stays for its next
// allocations. The demuxed packets and the decoder's memory of each neighbour so ended up held
// free in arena after arena. Here a task takes an idle thread of the pool or a new one, and a
// thread lives as long as the pool: the same few threads, with their arenas, serve every
// preparation, and their freed memory serves the next one.
namespace platform::gst {

// A new pool; each task it serves holds it, so it lasts while any of them does.
ObjectPtr<GstTaskPool> MakeStreamingThreads();

// The number of threads the pool has started so far (none has ended before the pool).
int StartedThreads(GstTaskPool* pool);

} // namespace platform::gst
