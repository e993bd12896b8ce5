/*
 * Defines the shared flags and defers a close during playback.
 */
#include "playback/PlaybackFlags.h"

namespace playback {

bool StopRequested = false;
bool IsPlaying = false;
bool ClosePending = false;

void FormCloseQuery(bool& CanClose)
{
    ClosePending = true;
    // When idle, CanClose keeps the caller's value.
    if (!IsPlaying)
        return;
    StopRequested = true;
    CanClose = false;
}

} // namespace playback
