#pragma once

// Gives the memory the C library holds free back to the system. glibc keeps what a thread frees
// in that thread's arena for its next allocations, and gives back only a free stretch at the
// arena's top: a burst of work on threads that then sit idle (a pipeline that made one picture
// and went down) leaves its memory resident, fragmented below some small block still in use.
// Costs a walk over the arenas' free blocks; call it when such a burst is over, off the UI thread.
namespace platform {

void ReturnFreedMemory();

} // namespace platform
