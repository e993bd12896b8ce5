#pragma once

#include "navigation/PrepareFileList.h"

#include <cstdint>
#include <string>

namespace navigation {

// What the commands need of the window. Implemented by the main window; tests use a fake.
class NavigationHost {
public:
    virtual ~NavigationHost() = default;
    // Shows the open dialog; true when the user confirmed a name (then in OpenDialogFileName).
    virtual bool ExecuteOpenDialog() = 0;
    virtual std::string OpenDialogFileName() const = 0;
    virtual void RepaintNow() = 0;
    virtual void PrepareFileList(const std::string& fileName) = 0;
    virtual void DisarmStartTimer() = 0;
    // Plays the entry at index; returns when that playback has finished.
    virtual void PlayFile(int32_t index) = 0;
};

// The navigation commands, each as the event handler that runs it.
class Commands {
public:
    Commands(NavigationHost& host, FileList& list, FolderPosition& position)
        : m_host(host), m_list(list), m_position(position)
    {
    }

    // Open: while a clip plays only a stop request; otherwise the dialog, then the chosen
    // clip plays at once (the start timer that the folder list armed is disarmed again, so
    // the clip does not start a second time half a second later).
    void OpenandPlayFile1Click();
    // Next ("+"): one entry on, or the last entry again at the end.
    void SpeedButton2Click();
    // Previous ("-"): one entry back, or the first entry again at the start.
    void SpeedButton1Click();
    // The start timer's only tick: plays the clip at the current position.
    void Timer1Timer(class StartTimerControl& timer);

private:
    void Step(int32_t delta);

    NavigationHost& m_host;
    FileList& m_list;
    FolderPosition& m_position;
};

// The start timer as its tick sees it.
class StartTimerControl {
public:
    virtual ~StartTimerControl() = default;
    virtual void Disable() = 0;
};

} // namespace navigation
