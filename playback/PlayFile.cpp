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

namespace playback {

namespace {

// Runs on every way out once IsPlaying was set, before the stream objects go.
class Finish {
public:
    explicit Finish(PlaybackView& view) : m_view(view) { IsPlaying = true; }
    ~Finish()
    {
        IsPlaying = false;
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

void SetUp(platform::MediaStream& stream, PlaybackView& view, const std::string& path)
{
    stream.AddVideoStream(platform::DirectDrawObject.get(), view.VideoAreaSize());
    try {
        stream.AddAudioStream();
    } catch (...) {
        // No audio output: the clip plays silently, without a message.
    }
    try {
        stream.OpenFile(path);
    } catch (...) {
        view.ShowMessage(" No MPEG2-Codec ! ");
        ClosePending = true;
    }
    stream.PrepareVideo();
    stream.Run();
}

void FrameLoop(platform::MediaStream& stream, PlaybackView& view, NestingLevel& level)
{
    for (;;) {
        const platform::FrameStatus status = stream.Update();
        if (status == platform::FrameStatus::Late) {
            // The clock stalls (a slow sound server): the window stays responsive meanwhile,
            // and a stop ends the loop at once.
            view.ProcessEvents();
            if (StopRequested)
                break;
            level.ResumeIfSuspended();
            continue;
        }
        if (status == platform::FrameStatus::Ended)
            StopRequested = true; // the last frame is copied once more all the same
        const QImage frame = stream.CurrentFrame();
        if (!frame.isNull())
            view.PaintFrame(frame);
        view.ProcessEvents();
        if (StopRequested)
            break;
        level.ResumeIfSuspended();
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

    NestingLevel level;
    std::unique_ptr<platform::MediaStream> stream;
    Finish finish(view);

    stream = media.Create();
    level.Attach(stream.get());
    SetUp(*stream, view, path);
    StopRequested = false;
    FrameLoop(*stream, view, level);
    stream->Stop();
    level.Attach(nullptr);
}

} // namespace playback
