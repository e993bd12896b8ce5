#pragma once

#include <functional>

namespace ui {

// Runs one event handler. No exception may cross a Qt frame, so every handler entry runs
// here: an error is shown in the error box (EAbort silently) and the handler returns.
// Nested guards (a handler inside a playback inside a handler) each catch their own.
void Guard(const std::function<void()>& handler);

} // namespace ui
