#pragma once

#include <QImage>
#include <QSize>

#include <string>

namespace playback {

enum class Visibility { Hidden, Shown };

// What a playback needs of the window. Implemented by the main window; tests use a fake.
class PlaybackView {
public:
    virtual ~PlaybackView() = default;

    virtual void SetStepButtons(Visibility previous, Visibility next) = 0;
    // Texts are the file system's bytes where they hold a name; the view converts for display.
    virtual void SetNameLine(const std::string& text) = 0;
    virtual void SetDateLine(const std::string& text) = 0;
    // Carries out pending repaints of the window now.
    virtual void RepaintNow() = 0;
    // The modal message box; returns when the user has dismissed it.
    virtual void ShowMessage(const std::string& text) = 0;
    // A playback has set IsPlaying / cleared it again; path is the clip's, as the file
    // system's bytes. With nested playbacks an inner one finishes before the outer one does;
    // after ClipFinished no clip plays until the next ClipStarted.
    virtual void ClipStarted(const std::string& /*path*/) { }
    virtual void ClipFinished() { }
    // Asks the window to close (through its close query).
    virtual void Close() = 0;
    // Handles every waiting event, then returns at once. Handlers may run nested here.
    virtual void ProcessEvents() = 0;
    // Waits until an event comes or the media layer wakes the loop (a frame, the end of the
    // clip, an error), a short bound (~50 ms) at most; then as ProcessEvents.
    virtual void WaitForEvents() = 0;

    virtual QSize VideoAreaSize() const = 0;
    // Shows frame stretched over the whole video area before returning. The view may keep
    // the QImage (it shares the frame's buffer) to repaint it later.
    virtual void PaintFrame(const QImage& frame) = 0;
};

} // namespace playback
