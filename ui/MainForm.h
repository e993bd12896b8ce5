#pragma once

#include "navigation/Commands.h"
#include "navigation/FileList.h"
#include "navigation/PrepareFileList.h"
#include "playback/PlaybackView.h"
#include "ui/FormLayout.h"
#include "ui/OpenDialog.h"

#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QToolButton;

namespace platform {
class MediaStreamFactory;
}

namespace ui {

class SkinWidget;
class VideoArea;

// The viewer's one window, shaped and painted like a television set. It is the view of the
// playback and the host of the navigation commands; the logic lives in those layers.
class TfrmMain : public QWidget,
                 public playback::PlaybackView,
                 public navigation::NavigationHost,
                 public navigation::StartTimer,
                 public navigation::StartTimerControl,
                 public navigation::BusyCursor {
public:
    // arguments: the command line after the program's name (see CommandLineArguments).
    TfrmMain(std::vector<std::string> arguments, platform::MediaStreamFactory& media);
    ~TfrmMain() override;

    // Handlers. Each may throw; the callers run them behind ui::Guard.
    void FormCreate();
    void FormDestroy();
    void FormKeyPress(const std::string& Key);
    void FormCloseQuery(bool& CanClose);
    void OpenandPlayFile1Click() { m_commands.OpenandPlayFile1Click(); }
    void SpeedButton3Click();
    void SpeedButton2Click() { m_commands.SpeedButton2Click(); }
    void SpeedButton1Click() { m_commands.SpeedButton1Click(); }
    void Timer1Timer() { m_commands.Timer1Timer(*this); }
    void TVClick();

    // NavigationHost
    void PrepareFileList(const std::string& FileName) override;
    void PlayFile(int32_t Index) override;
    bool ExecuteOpenDialog() override { return dlgOpenMedia.Execute(); }
    std::string OpenDialogFileName() const override { return dlgOpenMedia.FileName; }
    void DisarmStartTimer() override { Timer1.stop(); }
    void RepaintNow() override;

    // PlaybackView
    void SetStepButtons(playback::Visibility previous, playback::Visibility next) override;
    void SetNameLine(const std::string& text) override;
    void SetDateLine(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void Close() override { close(); }
    void ProcessEvents() override;
    QSize VideoAreaSize() const override;
    void PaintFrame(const QImage& frame) override;

    // StartTimer, StartTimerControl
    void Arm() override;
    void Disable() override { Timer1.stop(); }

    // BusyCursor
    void Begin() override;
    void End() override;

    // The components, as the window's description names them.
    SkinWidget* CoolForm1;
    VideoArea* TV;
    QWidget* Panel1;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QLabel* lName;
    QLabel* LSize;
    navigation::FileList FileList;
    OpenDialog dlgOpenMedia;
    QTimer Timer1;

    std::string FStartDir;
    navigation::FolderPosition Position; // FCurrentIndex, FLastIndex

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QToolButton* MakeButton(const layout::Button& placement, const QString& name);

    std::vector<std::string> m_arguments;
    platform::MediaStreamFactory& m_media;
    navigation::Commands m_commands;
};

} // namespace ui
