/*
 * Carries a playback's calls out on the main window's widgets, the screen-saver hold and the
 * desktop's media controls. ClipStarted and ClipFinished switch m_playing, which decides whether a
 * closed message box takes the hold again and which name the video area bears. That name is read
 * back from the first label, so the label's text is set before it.
 */
#include "ui/WindowView.h"

#include "ui/AccessibleRoles.h"
#include "ui/FormLayout.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/ShownName.h"
#include "ui/VideoArea.h"

#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>

namespace ui {

WindowView::WindowView(TfrmMain& window)
    : m_window(window), m_awake(QStringLiteral(REELMOND_APP_ID)), m_desktop(window)
{
    // One timeout per wait: a repeating timer would go on waking the event loop after the wait is
    // over.
    m_waitBound.setSingleShot(true);
    m_waitBound.setInterval(50);
}

void WindowView::SetStepButtons(playback::Visibility previous, playback::Visibility next)
{
    m_window.SpeedButton1->setVisible(previous == playback::Visibility::Shown);
    m_window.SpeedButton2->setVisible(next == playback::Visibility::Shown);
    m_desktop.SetCanGo(previous == playback::Visibility::Shown, next == playback::Visibility::Shown);
}

void WindowView::SetNameLine(const std::string& text)
{
    m_window.lName->setText(ShownName(text));
    NameVideoArea();
}

void WindowView::SetDateLine(const std::string& text)
{
    m_window.LSize->setText(QString::fromStdString(text));
}

void WindowView::RepaintNow() { m_window.repaint(); }

void WindowView::ShowMessage(const std::string& text)
{
    m_awake.Release();
    // Qualified, because the bare name would find this method and recurse.
    ui::ShowMessage(text);
    // A playback nested in the box may have ended the playing meanwhile.
    if (m_playing)
        KeepAwake();
}

void WindowView::ClipStarted(const std::string& path)
{
    // Set before NameVideoArea, which would otherwise still give the no-clip name.
    m_playing = true;
    KeepAwake();
    NameVideoArea();
    AnnounceNameLine(m_window.lName);
    m_desktop.ClipStarted(path);
}

void WindowView::ClipFinished()
{
    m_playing = false;
    m_awake.Release();
    NameVideoArea();
    m_desktop.ClipFinished();
}

void WindowView::KeepAwake() { m_awake.Hold(QStringLiteral("Playing a clip")); }

void WindowView::NameVideoArea()
{
    const QString name = m_playing ? m_window.lName->text() : QString::fromLatin1(layout::NoClip);
    if (m_window.TV->accessibleName() != name)
        m_window.TV->setAccessibleName(name);
}

void WindowView::Close() { m_window.close(); }

void WindowView::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void WindowView::WaitForEvents()
{
    // Starting a running timer restarts it: a wait begun 30 ms after the last one still gets its
    // full 50 ms.
    m_waitBound.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

QSize WindowView::VideoAreaSize() const { return m_window.TV->size(); }

void WindowView::PaintFrame(const QImage& frame) { m_window.TV->ShowFrame(frame); }

} // namespace ui
