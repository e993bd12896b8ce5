#pragma once

#include "platform/FirstPictureMaker.h"
#include "platform/MediaStream.h"

#include <QColor>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// What a fake clip does. Frames are solid colour; frame k of a clip is colour index k.
struct FakeClip {
    int frames = 3;             // Update succeeds this many times, then reports the end
    bool opens = true;          // OpenFile fails when false
    bool hasAudio = true;       // AddAudioStream fails when false
    QColor colour = Qt::red;
    int frameMs = 0;            // Update waits this long, as if the frame were due later
    int lateUpdates = 0;        // the first Updates report a late frame, as a stalled clock
    int openSlices = 0;         // WaitForOpen reports Opening this often first, as a slow source
};

// A media layer without GStreamer: records every call in `log` ("create", "open <path>",
// "run", "update <n>", "stop", "release", ...), in order,
// across all streams.
class FakeMediaFactory : public platform::MediaStreamFactory {
public:
    std::unique_ptr<platform::MediaStream> Create() override;

    std::map<std::string, FakeClip> clips; // by path; unknown paths use defaultClip
    FakeClip defaultClip;
    bool createFails = false;
    std::vector<std::string> log;
    int liveStreams = 0;
    int maxLiveStreams = 0;
};

// First pictures without GStreamer, from the same fake clips: a clip's picture is its first
// frame (its colour at the size asked for); a clip that does not open gives none. Jobs finish
// only when the test says so (Finish), as the event loop would deliver them; each start is
// logged in the media factory's log as "prepare <path>".
class FakePictureMaker : public platform::FirstPictureMaker {
public:
    explicit FakePictureMaker(FakeMediaFactory& media) : m_media(media) { }
    std::unique_ptr<platform::FirstPictureJob> Start(const std::string& path, QSize size,
                                                     std::function<void()> done) override;

    // Finishes every job under way and runs their done, as the event loop would.
    void Finish();

    struct Job;

private:
    FakeMediaFactory& m_media;
    std::vector<std::weak_ptr<Job>> m_jobs;
};

} // namespace testsupport
