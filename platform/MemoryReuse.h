#pragma once

namespace platform {

// Keeps memory the process frees for its own reuse instead of handing it back to the system
// at once. Call first thing in main(), before any thread starts.
void KeepFreedMemoryForReuse();

} // namespace platform
