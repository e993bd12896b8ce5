#pragma once

// The three playback flags, one of each per process, shared by every command and every nested
// playback. Touched only on the user-interface thread.
namespace playback {

// The running frame loop ends once the message handling of its current frame has returned.
extern bool StopRequested;
// A playback has set its text lines and has not finished yet. One flag, not a count.
extern bool IsPlaying;
// The window closes when the running playback finishes, and no playback starts any more: a
// command handled after the close query (a step typed just before it) must not play a clip
// the close would then wait for. Never cleared once set.
extern bool ClosePending;

// The close query: while a clip plays the close is refused, the stop requested and the close
// left pending for the playback to carry out. Otherwise the window closes; the close is still
// marked, since an interrupted playback may be unwinding, and events it handles on its way out
// must not start another. CanClose arrives true.
void FormCloseQuery(bool& CanClose);

} // namespace playback
