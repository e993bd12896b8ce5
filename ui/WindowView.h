#pragma once

#include "playback/PlaybackView.h"

namespace ui {

class TfrmMain;

// The main window as a playback sees it: the step buttons, the two text lines, the video area,
// the message box, the close and the event pump.
class WindowView final : public playback::PlaybackView {
public:
    explicit WindowView(TfrmMain& window) : m_window(window) { }

    void SetStepButtons(playback::Visibility previous, playback::Visibility next) override;
    void SetNameLine(const std::string& text) override;
    void SetDateLine(const std::string& text) override;
    void RepaintNow() override;
    void ShowMessage(const std::string& text) override;
    void Close() override;
    void ProcessEvents() override;
    QSize VideoAreaSize() const override;
    void PaintFrame(const QImage& frame) override;

private:
    TfrmMain& m_window;
};

} // namespace ui
