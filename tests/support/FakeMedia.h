#pragma once

#include "platform/MediaStream.h"

#include <QColor>

#include <map>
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

} // namespace testsupport
