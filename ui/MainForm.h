#pragma once

#include "navigation/Commands.h"
#include "navigation/FileList.h"
#include "navigation/PrepareFileList.h"
#include "ui/FormLayout.h"
#include "ui/OpenDialog.h"
#include "ui/WindowAdapters.h"
#include "ui/WindowView.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMimeData;
class QToolButton;

namespace platform {
class FirstPictureMaker;
class MediaStreamFactory;
}

namespace playback {
class PreparedPictures;
}

namespace ui {

class SkinWidget;
class VideoArea;

// The viewer's one window, shaped and painted like a television set. It holds the components
// and binds their events to the handlers; the commands and the playback live in their layers
// and reach the window through the small adapters below.
class TfrmMain : public QWidget {
public:
    // arguments: the command line after the program's name (see CommandLineArguments).
    // pictures, when given, makes the first pictures of the clips either side of the playing
    // one ahead, so that "+" and "-" show the new clip at once.
    TfrmMain(std::vector<std::string> arguments, platform::MediaStreamFactory& media,
             platform::FirstPictureMaker* pictures = nullptr);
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
    void Timer1Timer() { m_commands.Timer1Timer(); }
    void TVClick();
    // A drop onto the window: one local clip file acts as Open with that file; anything else
    // that carries addresses shows why it is refused and changes nothing.
    void FormDrop(const QMimeData& dropped);

    void PrepareFileList(const std::string& FileName);
    void PlayFile(int32_t Index) { m_commands.PlayFile(Index); }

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QToolButton* MakeButton(const layout::Button& placement, const QString& objectName);

    std::vector<std::string> m_arguments;
    WaitCursor m_waitCursor;
    StartTimerAdapter m_startTimer { Timer1 };
    DialogChooser m_dialogChooser { dlgOpenMedia };
    WindowView m_view { *this };
    std::unique_ptr<playback::PreparedPictures> m_prepared;
    navigation::Commands m_commands;
};

} // namespace ui
