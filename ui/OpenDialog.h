#pragma once

#include <string>

class QWidget;

namespace ui {

// The open dialog (dlgOpenMedia), the viewer's own window (OpenDialogWindow), not the desktop's
// nor Qt's: a typed name of a file that does not exist, or with another extension, is returned
// unchanged; names are the file system's bytes; nothing of it is kept between uses.
class OpenDialog {
public:
    explicit OpenDialog(QWidget* parent) : m_parent(parent) { }

    // Modal; true when the user confirmed a name, which is then in FileName.
    bool Execute();

    // A full path as the file system's bytes; the dialog starts with it filled in.
    std::string FileName;

private:
    QWidget* m_parent;
};

} // namespace ui
