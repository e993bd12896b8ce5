/*
 * Turns media-control commands into button presses and key input on the window, and passes clip
 * starts the other way, to m_service. Next, Previous, Quit and Stop only queue their work, while
 * Raise calls the window directly.
 */
#include "ui/DesktopPlayer.h"

#include "platform/FileSystem.h"
#include "playback/PlaybackFlags.h"
#include "ui/Guard.h"
#include "ui/MainForm.h"
#include "ui/ShownName.h"

#include <QToolButton>

namespace ui {

namespace {

// A step button pressed as a click presses it, only while it is shown: MPRIS offers Next and
// Previous where the window offers them (CanGoNext, CanGoPrevious follow the buttons).
void PressIfShown(QToolButton* button)
{
    // isHidden() is read when the queued call runs, so a button hidden since the command came is
    // not pressed.
    QMetaObject::invokeMethod(
        button, [button] { if (!button->isHidden()) button->click(); }, Qt::QueuedConnection);
}

std::string FileNameOf(const std::string& path)
{
    // "/clips/a.bin" gives "a.bin"; a path without a separator comes back whole.
    const size_t separator = path.rfind(platform::PathSeparator);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

} // namespace

DesktopPlayer::DesktopPlayer(TfrmMain& window)
    : m_window(window),
      m_service(*this, QStringLiteral("reelmond"), QStringLiteral("Reelmond"), QStringLiteral(REELMOND_APP_ID))
{
}

void DesktopPlayer::ClipStarted(const std::string& path)
{
    m_service.ClipStarted(path, ShownName(FileNameOf(path)));
}

void DesktopPlayer::Raise()
{
    // raise() alone would leave a minimized window minimized.
    if (m_window.isMinimized())
        m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
}

void DesktopPlayer::Quit()
{
    QMetaObject::invokeMethod(
        &m_window, [this] { Guard([this] { m_window.SpeedButton3Click(); }); }, Qt::QueuedConnection);
}

void DesktopPlayer::Next() { PressIfShown(m_window.SpeedButton2); }

void DesktopPlayer::Previous() { PressIfShown(m_window.SpeedButton1); }

void DesktopPlayer::Stop()
{
    // IsPlaying is tested when the queued call runs: a Stop overtaken by the clip's end sends no
    // Esc.
    QMetaObject::invokeMethod(
        &m_window,
        [this] {
            if (playback::IsPlaying)
                Guard([this] { m_window.FormKeyPress("\x1b"); });
        },
        Qt::QueuedConnection);
}

} // namespace ui
