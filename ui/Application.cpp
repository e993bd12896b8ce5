#include "ui/Application.h"

#include "ui/Guard.h"
#include "ui/MessageBoxes.h"

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // The X11 window class is the application name: the desktop entry's StartupWMClass.
    setApplicationName(QStringLiteral("reelmond"));
    setDesktopFileName(QStringLiteral(REELMOND_APP_ID));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    Guard([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace ui
