#pragma once

#include "platform/gst/GstPtr.h"

// The memory of decoded pictures, offered to the decoder in the video sink's allocation answer.
// It keeps a few blocks that come back for the next pictures of the same size instead of giving
// them back to the C library: a decoder's pool holds its own pictures, but GstVideoDecoder copies
// each picture the decoder still holds as a reference (mpeg2dec keeps every I and P picture
// mapped while libmpeg2 predicts from it) into new memory of the original's allocator before it
// pushes it, and that copy is freed when the sink is done with it. From the C library, each such
// picture (3 MB at HD) was mapped or taken from a thread's heap, given back once it was freed,
// and faulted in anew by the next one. The blocks are mapped from the kernel, never taken from
// the C library's heaps, so that a pipeline's pictures go back whole when it is gone.
namespace platform::gst {

// A new allocator; the memory it hands out holds it, so it lives as long as any picture does.
ObjectPtr<GstAllocator> MakePictureAllocator();

// How many freed blocks it keeps for reuse: the copies a clip has under way at once (the video
// queue's, the sink's, the one shown, the one being scaled).
constexpr int KeptPictureBlocks = 4;

} // namespace platform::gst
