/*
 * Refuses a close during playback by setting flags for the running playback to act on.
 */
#include "playback/PlaybackFlags.h"

namespace playback {

bool StopRequested = false;
bool IsPlaying = false;
bool ClosePending = false;

void FormCloseQuery(bool& CanClose)
{
    if (!IsPlaying)
        return;
    StopRequested = true;
    CanClose = false;
    ClosePending = true;
}

} // namespace playback
