#include "playback/PlayFile.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/MediaStream.h"
#include "platform/VideoDevice.h"
#include "playback/FileDateText.h"
#include "playback/Nesting.h"
#include "playback/PlaybackFlags.h"

#include <memory>
#include <string>
#include <utility>

namespace playback {

namespace {

// Runs on every way out once IsPlaying was set, before the stream objects go.
class Finish {
public:
    explicit Finish(PlaybackView& view) : m_view(view)
    {
        IsPlaying = true;
        m_view.ClipStarted();
    }
    ~Finish()
    {
        IsPlaying = false;
        m_view.ClipFinished();
        if (ClosePending)
            m_view.Close();
    }
    Finish(const Finish&) = delete;
    Finish& operator=(const Finish&) = delete;

private:
    PlaybackView& m_view;
};

std::string NameLine(int32_t index, int32_t lastIndex, const std::string& entry)
{
    return std::to_string(int64_t(index) + 1) + " / " + std::to_string(int64_t(lastIndex) + 1)
           + " : " + entry;
}

enum class Opening { Opened, Failed, Cancelled };

// Opens the file while the window goes on handling events: a slow source or a sound server
// that does not answer never freezes it. A stop (Esc, a close request) or a nested playback
// meanwhile cancels the open; otherwise the stop request is left as the starting command set
// it.
Opening Open(NestingLevel& level, PlaybackView& view, const std::string& path)
{
    const bool stopRequested = StopRequested;
    StopRequested = false;
    bool shown = false;
    for (bool started = false;;) {
        platform::OpenStatus status = platform::OpenStatus::Opening;
        try {
            if (!std::exchange(started, true))
                level.Stream()->OpenFile(path);
            status = level.Stream()->WaitForOpen();
        } catch (...) {
            StopRequested = stopRequested;
            return Opening::Failed;
        }
        if (status == platform::OpenStatus::Opened)
            break;
        // The first frame as soon as it is decoded: the sound output may still be starting.
        if (const QImage frame = level.Stream()->CurrentFrame(); !frame.isNull() && !std::exchange(shown, true))
            view.PaintFrame(frame);
        view.ProcessEvents();
        // A nested playback leaves the stop request set and has taken this level's stream.
        if (StopRequested || level.Interrupted())
            return Opening::Cancelled;
    }
    StopRequested = stopRequested;
    return Opening::Opened;
}

// False when the open was cancelled, or a playback nested in the open-failure message took
// this level's place: the level then ends without playing.
bool SetUp(NestingLevel& level, PlaybackView& view, const std::string& path)
{
    level.Stream()->AddVideoStream(platform::DirectDrawObject.get(), view.VideoAreaSize());
    try {
        level.Stream()->AddAudioStream();
    } catch (...) {
        // No audio output: the clip plays silently, without a message.
    }
    switch (Open(level, view, path)) {
    case Opening::Opened:
        break;
    case Opening::Cancelled:
        return false;
    case Opening::Failed:
        view.ShowMessage(" No MPEG2-Codec ! ");
        ClosePending = true;
        if (level.Interrupted())
            return false;
        break;
    }
    level.Stream()->PrepareVideo();
    level.Stream()->Run();
    return true;
}

void FrameLoop(NestingLevel& level, PlaybackView& view)
{
    for (;;) {
        platform::MediaStream& stream = *level.Stream();
        const platform::FrameStatus status = stream.Update();
        if (status == platform::FrameStatus::Late) {
            // Between frames, and while the clock stalls (a slow sound server): a key or a
            // close is handled as soon as it comes, and a stop ends the loop at once.
            view.WaitForEvents();
        } else {
            if (status == platform::FrameStatus::Ended)
                StopRequested = true; // the last frame is copied once more all the same
            const QImage frame = stream.CurrentFrame();
            if (!frame.isNull())
                view.PaintFrame(frame);
            view.ProcessEvents();
        }
        // A nested playback that ran in the event handling has released this level's stream:
        // the level ends without another frame, even if that playback failed in its loop.
        if (StopRequested || level.Interrupted())
            break;
    }
}

} // namespace

void PlayFile(PlaybackView& view, const std::string& directory,
              const std::vector<std::string>& entries, int32_t lastIndex,
              platform::MediaStreamFactory& media, int32_t Index)
{
    view.SetStepButtons(Index > 0 ? Visibility::Shown : Visibility::Hidden,
                        Index < lastIndex ? Visibility::Shown : Visibility::Hidden);
    if (Index < 0 || size_t(Index) >= entries.size())
        throw platform::ListIndexError(Index);
    const std::string entry = entries[size_t(Index)]; // a nested Open may re-read the list
    // Joined as they stand: in the root folder this gives "//name", which works.
    const std::string path = directory + platform::PathSeparator + entry;
    view.SetNameLine(NameLine(Index, lastIndex, entry));
    view.SetDateLine(FileDateText(path));
    view.RepaintNow();

    NestingLevel level; // declared first: the stream goes after the finish
    Finish finish(view);

    level.Adopt(media.Create());
    if (!SetUp(level, view, path))
        return;
    StopRequested = false;
    FrameLoop(level, view);
    if (platform::MediaStream* stream = level.Stream())
        stream->Stop();
}

} // namespace playback
