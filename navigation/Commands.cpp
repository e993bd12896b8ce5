#include "navigation/Commands.h"

#include "playback/Nesting.h"
#include "playback/PlaybackFlags.h"

namespace navigation {

void Commands::OpenandPlayFile1Click()
{
    playback::StopRequested = true;
    if (playback::IsPlaying)
        return;
    if (!m_host.ExecuteOpenDialog())
        return;
    m_host.RepaintNow();
    m_host.PrepareFileList(m_host.OpenDialogFileName());
    m_host.DisarmStartTimer();
    m_host.PlayFile(m_position.FCurrentIndex);
}

void Commands::Step(int32_t delta)
{
    // A held key would otherwise stack a pipeline per key repeat; past the bound the
    // command is dropped and the innermost clip goes on playing.
    if (!playback::CanStartPlayback())
        return;
    playback::StopRequested = true;
    if (delta > 0 && m_position.FCurrentIndex < m_position.FLastIndex)
        ++m_position.FCurrentIndex;
    if (delta < 0 && m_position.FCurrentIndex > 0)
        --m_position.FCurrentIndex;
    m_list.ItemIndex = m_position.FCurrentIndex;
    m_host.PlayFile(m_position.FCurrentIndex);
}

void Commands::SpeedButton2Click() { Step(+1); }

void Commands::SpeedButton1Click() { Step(-1); }

void Commands::Timer1Timer(StartTimerControl& timer)
{
    timer.Disable();
    if (!playback::CanStartPlayback())
        return;
    ++m_position.FCurrentIndex;
    SpeedButton1Click();
}

} // namespace navigation
