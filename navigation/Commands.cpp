#include "navigation/Commands.h"

#include "playback/Nesting.h"
#include "playback/PlayFile.h"
#include "playback/PlaybackFlags.h"
#include "playback/PlaybackView.h"

#include <utility>

namespace navigation {

void Commands::OpenandPlayFile1Click()
{
    playback::StopRequested = true;
    if (playback::IsPlaying) {
        CancelPendingPlayback(); // Open acts as a stop here
        return;
    }
    m_timer.Disarm();
    const std::optional<std::string> chosen = m_dialog.ChooseClip();
    if (!chosen)
        return;
    OpenChosenFile(*chosen);
}

void Commands::OpenDroppedFile(const std::string& path)
{
    playback::StopRequested = true;
    m_replaceInnermost = false;
    if (playback::IsPlaying) {
        // The outermost PlayFile opens it once every level has ended.
        m_openAfterPlayback = path;
        return;
    }
    m_openAfterPlayback.reset();
    m_timer.Disarm();
    OpenChosenFile(path);
}

void Commands::PrepareChosenFile(const std::string& path)
{
    m_dialog.ClipOpened(path); // a dropped clip as much as a chosen one
    m_view.RepaintNow();
    PrepareFileList(m_list, m_position, m_timer, path);
    m_timer.Disarm(); // the clip plays now, not again when the armed timer ticks
}

void Commands::OpenChosenFile(const std::string& path)
{
    PrepareChosenFile(path);
    PlayFile(m_position.FCurrentIndex);
}

void Commands::CancelPendingPlayback()
{
    m_replaceInnermost = false;
    m_openAfterPlayback.reset();
}

void Commands::Step(int32_t delta)
{
    playback::StopRequested = true;
    m_openAfterPlayback.reset(); // the newer command wins
    if (delta > 0 && m_position.FCurrentIndex < m_position.FLastIndex)
        ++m_position.FCurrentIndex;
    if (delta < 0 && m_position.FCurrentIndex > 0)
        --m_position.FCurrentIndex;
    m_list.ItemIndex = m_position.FCurrentIndex;
    PlayFile(m_position.FCurrentIndex);
}

void Commands::SpeedButton2Click() { Step(+1); }

void Commands::SpeedButton1Click() { Step(-1); }

void Commands::Timer1Timer()
{
    m_timer.Disarm();
    ++m_position.FCurrentIndex;
    SpeedButton1Click();
}

void Commands::PlayFile(int32_t index)
{
    if (playback::AtNestingBound()) {
        // A held key would otherwise add a call frame per key repeat until the stack runs out.
        m_replaceInnermost = true;
        return;
    }
    const bool outermost = playback::PlaybackDepth() == 0;
    if (outermost)
        m_openAfterPlayback.reset(); // left over from a playback that ended by an error
    for (;;) {
        m_replaceInnermost = false;
        playback::PlayFile(m_view, m_list.Directory(), m_list.Items(), m_position.FLastIndex,
                           m_media, index, m_prepared);
        if (playback::ClosePending)
            return;
        if (m_replaceInnermost) {
            index = m_position.FCurrentIndex;
            continue;
        }
        if (!outermost || !m_openAfterPlayback)
            return;
        PrepareChosenFile(*std::exchange(m_openAfterPlayback, std::nullopt));
        index = m_position.FCurrentIndex;
    }
}

} // namespace navigation
