#include "playback/PlayFile.h"

#include "platform/Errors.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/MediaStream.h"
#include "platform/VideoDevice.h"
#include "playback/FileDateText.h"
#include "playback/Nesting.h"
#include "playback/PlaybackFlags.h"
#include "playback/PreparedPictures.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace playback {

namespace {

// Runs on every way out once IsPlaying was set, before the stream objects go.
class Finish {
public:
    Finish(PlaybackView& view, const std::string& path) : m_view(view)
    {
        IsPlaying = true;
        m_view.ClipStarted(path);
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

// The first pictures of the clips either side are made once this clip's own first frames are
// on the screen, so that they never hold its start back.
constexpr int FramesBeforePreparing = 3;

// What this playback hands the prepared pictures: its own first frame, for a step back to it,
// and, once its first frames are shown, the clips to prepare next.
class Neighbours {
public:
    Neighbours(PreparedPictures* prepared, std::string path, std::optional<platform::FileStamp> stamp,
               std::vector<std::string> around, QSize size)
        : m_prepared(prepared), m_path(std::move(path)), m_stamp(stamp), m_around(std::move(around)),
          m_size(size)
    {
    }

    // Each frame the playback shows, from its first.
    void Shown(const QImage& frame)
    {
        if (!m_prepared)
            return;
        ++m_shown;
        if (m_shown == 1 && m_stamp)
            m_prepared->Keep(m_path, *m_stamp, frame);
        if (m_shown == FramesBeforePreparing)
            Prepare();
    }
    // At the clip's end, should it be shorter.
    void Prepare()
    {
        if (m_prepared && m_shown > 0 && !std::exchange(m_preparing, true))
            m_prepared->PrepareAround(m_path, m_around, m_size);
    }

private:
    PreparedPictures* m_prepared;
    std::string m_path;
    std::optional<platform::FileStamp> m_stamp;
    std::vector<std::string> m_around; // the next clip's path first
    QSize m_size;
    int m_shown = 0;
    bool m_preparing = false;
};

// The paths of the entries after and before index, where there are such.
std::vector<std::string> PathsAround(const std::string& directory,
                                     const std::vector<std::string>& entries, int32_t index)
{
    std::vector<std::string> paths;
    for (const int64_t at : { int64_t(index) + 1, int64_t(index) - 1 })
        if (at >= 0 && at < int64_t(entries.size()))
            paths.push_back(directory + platform::PathSeparator + entries[size_t(at)]);
    return paths;
}

enum class Opening { Opened, Failed, Cancelled };

// Opens the file while the window goes on handling events: a slow source or a sound server
// that does not answer never freezes it. A stop (Esc, a close request) or a nested playback
// meanwhile cancels the open; otherwise the stop request is left as the starting command set
// it.
Opening Open(NestingLevel& level, PlaybackView& view, const std::string& path, Neighbours& neighbours)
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
        if (const QImage frame = level.Stream()->CurrentFrame(); !frame.isNull() && !std::exchange(shown, true)) {
            view.PaintFrame(frame);
            neighbours.Shown(frame);
        }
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
bool SetUp(NestingLevel& level, PlaybackView& view, const std::string& path, Neighbours& neighbours)
{
    level.Stream()->AddVideoStream(platform::DirectDrawObject.get(), view.VideoAreaSize());
    try {
        level.Stream()->AddAudioStream();
    } catch (...) {
        // No audio output: the clip plays silently, without a message.
    }
    switch (Open(level, view, path, neighbours)) {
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

void FrameLoop(NestingLevel& level, PlaybackView& view, Neighbours& neighbours)
{
    for (;;) {
        platform::MediaStream& stream = *level.Stream();
        const platform::FrameStatus status = stream.Update();
        if (status == platform::FrameStatus::Late) {
            // Between frames, and while the clock stalls (a slow sound server): a key or a
            // close is handled as soon as it comes, and a stop ends the loop at once.
            view.WaitForEvents();
        } else {
            const bool ended = status == platform::FrameStatus::Ended;
            if (ended)
                StopRequested = true; // the last frame is copied once more all the same
            const QImage frame = stream.CurrentFrame();
            if (!frame.isNull()) {
                view.PaintFrame(frame);
                if (!ended)
                    neighbours.Shown(frame);
            }
            if (ended)
                neighbours.Prepare();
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
              platform::MediaStreamFactory& media, int32_t Index, PreparedPictures* prepared)
{
    // The close is under way: the playback that refused it carries it out once it has ended.
    if (ClosePending)
        return;
    view.SetStepButtons(Index > 0 ? Visibility::Shown : Visibility::Hidden,
                        Index < lastIndex ? Visibility::Shown : Visibility::Hidden);
    if (Index < 0 || size_t(Index) >= entries.size())
        throw platform::ListIndexError(Index);
    const std::string entry = entries[size_t(Index)]; // a nested Open may re-read the list
    // Joined as they stand: in the root folder this gives "//name", which works.
    const std::string path = directory + platform::PathSeparator + entry;
    view.SetNameLine(NameLine(Index, lastIndex, entry));
    view.SetDateLine(FileDateText(path));
    // A picture made ahead for this clip is shown at once, before its stream is even made.
    std::optional<platform::FileStamp> stamp;
    if (prepared) {
        stamp = platform::StampOf(path);
        if (const QImage first = prepared->Picture(path, stamp); !first.isNull())
            view.PaintFrame(first);
    }
    view.RepaintNow();
    Neighbours neighbours(prepared, path, stamp, PathsAround(directory, entries, Index),
                          view.VideoAreaSize());

    NestingLevel level; // declared first: the stream goes after the finish
    Finish finish(view, path);

    level.Adopt(media.Create());
    if (!SetUp(level, view, path, neighbours))
        return;
    StopRequested = false;
    FrameLoop(level, view, neighbours);
    if (platform::MediaStream* stream = level.Stream())
        stream->Stop();
}

} // namespace playback
