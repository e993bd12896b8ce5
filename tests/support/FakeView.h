#pragma once

#include "playback/PlaybackView.h"

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A playback view without a window. onProcessEvents runs inside each frame's message
// handling with the count of that call, so a test can act while a clip plays.
class FakeView : public playback::PlaybackView {
public:
    void SetStepButtons(playback::Visibility p, playback::Visibility n) override
    {
        previous = p;
        next = n;
    }
    void SetNameLine(const std::string& text) override { nameLine = text; }
    void SetDateLine(const std::string& text) override { dateLine = text; }
    void RepaintNow() override { events.push_back("repaint"); }
    void ShowMessage(const std::string& text) override
    {
        events.push_back("message" + text);
        if (onMessage)
            onMessage(); // inside the box's own event loop
    }
    void ClipStarted(const std::string& path) override
    {
        events.push_back("started");
        startedPath = path;
        if (onClipStarted)
            onClipStarted();
    }
    void ClipFinished() override { events.push_back("finished"); }
    void Close() override { events.push_back("close"); }
    void ProcessEvents() override
    {
        ++processed;
        if (onProcessEvents)
            onProcessEvents(processed);
    }
    // The fake media layer has every frame at once: no wait, the same handling.
    void WaitForEvents() override { ProcessEvents(); }
    QSize VideoAreaSize() const override { return { 704, 480 }; }
    void PaintFrame(const QImage& frame) override
    {
        ++painted;
        lastFrame = frame;
        if (onPaint)
            onPaint(frame);
    }

    playback::Visibility previous = playback::Visibility::Hidden;
    playback::Visibility next = playback::Visibility::Hidden;
    std::string nameLine = "(old name)";
    std::string dateLine = "(old date)";
    std::string startedPath; // the path the last ClipStarted named
    std::vector<std::string> events; // repaint, message<text>, started, finished, close
    int processed = 0;
    int painted = 0;
    QImage lastFrame;
    std::function<void(int call)> onProcessEvents;
    std::function<void()> onClipStarted;
    std::function<void()> onMessage;
    std::function<void(const QImage&)> onPaint;
};

} // namespace testsupport
