#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <functional>

namespace testsupport {

// What a modal message box showed, caught while the code under test waits in it.
struct SeenBox {
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Polls for a modal box while the code under test blocks in it; records it and dismisses it
// (Esc). Lives as long as the test needs it.
class ModalWatcher {
public:
    ModalWatcher();
    SeenBox seen;
    // Runs instead of the default dismissal, e.g. to type into a dialog.
    std::function<void(QWidget*)> handler;

private:
    QTimer m_timer;
};

} // namespace testsupport
