#include "ui/WindowView.h"

#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/ShownName.h"
#include "ui/VideoArea.h"

#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>

namespace ui {

void WindowView::SetStepButtons(playback::Visibility previous, playback::Visibility next)
{
    m_window.SpeedButton1->setVisible(previous == playback::Visibility::Shown);
    m_window.SpeedButton2->setVisible(next == playback::Visibility::Shown);
}

void WindowView::SetNameLine(const std::string& text)
{
    m_window.lName->setText(ShownName(text));
}

void WindowView::SetDateLine(const std::string& text)
{
    m_window.LSize->setText(QString::fromStdString(text));
}

void WindowView::RepaintNow() { m_window.repaint(); }

void WindowView::ShowMessage(const std::string& text) { ui::ShowMessage(text); }

void WindowView::Close() { m_window.close(); }

void WindowView::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

QSize WindowView::VideoAreaSize() const { return m_window.TV->size(); }

void WindowView::PaintFrame(const QImage& frame) { m_window.TV->ShowFrame(frame); }

} // namespace ui
