#pragma once

#include <QApplication>

namespace ui {

// The application object. notify() is the last net for an exception that a handler let
// escape: Qt is built without exception support, so it must stop here.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ui
