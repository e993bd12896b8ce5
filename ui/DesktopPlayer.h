#pragma once

#include "platform/MprisService.h"

#include <string>

namespace ui {

class TfrmMain;

// The window as the desktop's media controls (MPRIS) reach it: Next and Previous press the
// step buttons where they are shown, Stop is Esc while a clip plays, Quit is the Quit button,
// Raise brings the window to the front. Each command runs from the event loop after the D-Bus
// call has its answer, as the buttons' accessible "Press" does: a playback started inside the
// call would keep the desktop waiting until the clip ends.
class DesktopPlayer final : public platform::MediaControls {
public:
    explicit DesktopPlayer(TfrmMain& window);

    // What the desktop shows, told by the window's view.
    void SetCanGo(bool previous, bool next) { m_service.SetCanGo(previous, next); }
    void ClipStarted(const std::string& path);
    void ClipFinished() { m_service.ClipFinished(); }

    void Raise() override;
    void Quit() override;
    void Next() override;
    void Previous() override;
    void Stop() override;

private:
    TfrmMain& m_window;
    platform::MprisService m_service;
};

} // namespace ui
