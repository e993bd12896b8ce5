#pragma once

#include "platform/MediaStream.h"

#include <memory>

namespace playback {

// Playbacks nest: Next, Previous and the start timer start a new one inside the running one's
// event handling. Each level keeps a call frame on the one UI thread's stack, so the depth is
// bounded; a command that would go deeper replaces the innermost playback instead (see
// navigation::Commands).
inline constexpr int MaxNestedPlaybacks = 8;

// The playbacks under way. Single-threaded, like everything in playback.
int PlaybackDepth();
bool AtNestingBound();

// One playback under way, from its set-up to its end, owning its stream. A level that a
// nested playback interrupts never plays another frame (the inner one always returns with the
// stop requested), so its stream is released as soon as the inner level starts: a waiting
// level holds no pipeline, no threads and no sound.
class NestingLevel {
public:
    NestingLevel();
    ~NestingLevel();
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

    void Adopt(std::unique_ptr<platform::MediaStream> stream) { m_stream = std::move(stream); }
    // Null once an inner level has released it (or before Adopt).
    platform::MediaStream* Stream() const { return m_stream.get(); }
    // True when an inner level took the stream: this level ends at its next check.
    bool Interrupted() const { return m_interrupted; }

private:
    NestingLevel* m_outer;
    std::unique_ptr<platform::MediaStream> m_stream;
    bool m_interrupted = false;
};

} // namespace playback
