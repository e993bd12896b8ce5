#pragma once

namespace platform {
class MediaStream;
}

namespace playback {

// Each playback holds a whole pipeline (~7 threads, ~15 MB) while a nested one runs. Commands
// that would start a level beyond this bound are ignored.
inline constexpr int MaxNestedPlaybacks = 8;

// The playbacks under way, innermost last. Single-threaded, like everything in playback.
int PlaybackDepth();
bool CanStartPlayback();

// One playback under way, from its set-up to its end. A new level silences the one it
// interrupts, so that two soundtracks are never heard at once; it would only resume if the
// inner one failed inside its frame loop.
class NestingLevel {
public:
    NestingLevel();
    ~NestingLevel();
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

    // The level's stream, once it has one; null again before the stream goes.
    void Attach(platform::MediaStream* stream) { m_stream = stream; }
    // After the level's own message handling: resumes the stream if an inner level paused it.
    void ResumeIfSuspended();

private:
    NestingLevel* m_outer;
    platform::MediaStream* m_stream = nullptr;
    bool m_suspended = false;
};

} // namespace playback
