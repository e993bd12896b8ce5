#pragma once

namespace platform {

// The sound libraries behind GStreamer's outputs write their own failures to stderr when the
// desktop's output is probed on a machine without a sound server: alsa-lib a dozen
// "ALSA lib ... cannot find card" lines, OpenAL Soft an "AL lib: (EE)" line. The media layer
// says once that the clip plays without sound; these are silenced. Call once at start, before
// any other thread runs (it may set an environment variable).
void QuietSoundLibraries();

} // namespace platform
