#pragma once

namespace navigation {

// The start timer (Timer1): one tick, 500 ms after it is armed, that plays a clip named on the
// command line.
class StartTimer {
public:
    virtual ~StartTimer() = default;
    // Starts the countdown unless it already runs (no restart, no second tick).
    virtual void Arm() = 0;
    virtual void Disarm() = 0;
};

} // namespace navigation
