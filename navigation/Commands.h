#pragma once

#include "navigation/ClipChooser.h"
#include "navigation/FileList.h"
#include "navigation/PrepareFileList.h"
#include "navigation/StartTimer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class MediaStreamFactory;
}

namespace playback {
class PlaybackView;
class PreparedPictures;
}

namespace navigation {

// The navigation commands, each as the event handler that runs it. They move the position in
// the folder list and start the playback themselves, on the view and media they are given.
// Each may throw (EInOutError from the folder list, the playback's errors): the window runs
// them behind its guard.
class Commands {
public:
    // prepared, when given, makes the neighbours' first pictures ahead, so a step shows the new
    // clip at once.
    Commands(playback::PlaybackView& view, platform::MediaStreamFactory& media, FileList& list,
             FolderPosition& position, StartTimer& timer, ClipChooser& dialog,
             playback::PreparedPictures* prepared = nullptr)
        : m_view(view), m_media(media), m_list(list), m_position(position), m_timer(timer),
          m_dialog(dialog), m_prepared(prepared)
    {
    }

    // Open: while a clip plays only a stop request; otherwise the dialog, then the chosen
    // clip plays at once. The start timer is disarmed first, so that a command-line clip
    // cannot start behind the dialog, nor a second time after the chosen one.
    void OpenandPlayFile1Click();
    // Next ("+"): one entry on, or the last entry again at the end.
    void SpeedButton2Click();
    // Previous ("-"): one entry back, or the first entry again at the start.
    void SpeedButton1Click();
    // The start timer's only tick: plays the clip at the current position.
    void Timer1Timer();

    // A clip dropped on the window: Open with path in place of the dialog's choice (the dialog
    // then starts at path, as after an Open). While a clip plays, it stops that clip and plays
    // path once every playback has ended, without nesting; otherwise at once.
    void OpenDroppedFile(const std::string& path);

    // Esc: a clip waiting to take the innermost playback's place, or to start after the last
    // playback, is forgotten.
    void CancelPendingPlayback();

    // Plays the entry at index of the folder list; returns when that playback has finished.
    // At the nesting bound it returns at once and the innermost playback, which the command's
    // stop request ends at its next frame, plays FCurrentIndex in its place.
    void PlayFile(int32_t index);

private:
    void Step(int32_t delta);
    // Tell the dialog, repaint, fill the folder list for path, disarm the start timer.
    void PrepareChosenFile(const std::string& path);
    void OpenChosenFile(const std::string& path);

    playback::PlaybackView& m_view;
    platform::MediaStreamFactory& m_media;
    FileList& m_list;
    FolderPosition& m_position;
    StartTimer& m_timer;
    ClipChooser& m_dialog;
    playback::PreparedPictures* m_prepared;
    bool m_replaceInnermost = false;
    std::optional<std::string> m_openAfterPlayback;
};

} // namespace navigation
