/*
 * Thin forwarding classes that let navigation code drive a QTimer, the application's override
 * cursor and the open dialog through its own interfaces. The timer and the dialog are held by
 * reference, so both must outlive their adapters.
 */
#pragma once

#include "navigation/ClipChooser.h"
#include "navigation/FileList.h"
#include "navigation/StartTimer.h"
#include "ui/OpenDialog.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

// The window's Qt parts as the navigation layer sees them.
namespace ui {

class StartTimerAdapter final : public navigation::StartTimer {
public:
    explicit StartTimerAdapter(QTimer& timer) : m_timer(timer) { }
    void Arm() override
    {
        // QTimer::start on a running timer would begin its interval again; skipping it keeps the
        // first deadline when Arm is repeated.
        if (!m_timer.isActive())
            m_timer.start();
    }
    void Disarm() override { m_timer.stop(); }

private:
    QTimer& m_timer;
};

class WaitCursor final : public navigation::BusyCursor {
public:
    // Qt stacks override cursors, so each Show needs its own Restore.
    void Show() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void Restore() override { QGuiApplication::restoreOverrideCursor(); }
};

class DialogChooser final : public navigation::ClipChooser {
public:
    explicit DialogChooser(OpenDialog& dialog) : m_dialog(dialog) { }
    std::optional<std::string> ChooseClip() override
    {
        if (!m_dialog.Execute())
            return std::nullopt;
        return m_dialog.FileName;
    }
    void ClipOpened(const std::string& path) override { m_dialog.FileName = path; }

private:
    OpenDialog& m_dialog;
};

} // namespace ui
