#include "ui/Application.h"

#include "ui/Guard.h"
#include "ui/MessageBoxes.h"

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("reelmond"));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    Guard([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace ui
