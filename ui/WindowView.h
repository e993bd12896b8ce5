#pragma once

#include "platform/ScreenSaverInhibit.h"
#include "ui/DesktopPlayer.h"
#include "playback/PlaybackView.h"

#include <QTimer>

namespace ui {

class TfrmMain;

// The main window as a playback sees it: the step buttons, the two text lines, the video area,
// the message box, the close and the event pump. While a clip plays it keeps the screen awake;
// the desktop's media controls are told what plays and where a step is offered.
class WindowView final : public playback::PlaybackView {
public:
    explicit WindowView(TfrmMain& window);

    void SetStepButtons(playback::Visibility previous, playback::Visibility next) override;
    void SetNameLine(const std::string& text) override;
    void SetDateLine(const std::string& text) override;
    void RepaintNow() override;
    // While the box waits for the user no picture moves: the screen may sleep meanwhile.
    void ShowMessage(const std::string& text) override;
    void ClipStarted(const std::string& path) override;
    void ClipFinished() override;
    void Close() override;
    void ProcessEvents() override;
    void WaitForEvents() override;
    QSize VideoAreaSize() const override;
    void PaintFrame(const QImage& frame) override;

private:
    void KeepAwake();
    // The video area's accessible name: the first text line while a clip plays. Qt announces
    // each change (a name-changed event), so a screen reader hears the steps of "+" and "-".
    void NameVideoArea();

    TfrmMain& m_window;
    platform::ScreenSaverInhibit m_awake;
    DesktopPlayer m_desktop;
    QTimer m_waitBound; // its timeout ends a WaitForEvents that nothing else ends
    // Whether a clip plays. Nested playbacks need no count: the outer level a nested one
    // interrupts never plays again, so the first ClipFinished ends the playing.
    bool m_playing = false;
};

} // namespace ui
