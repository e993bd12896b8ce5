#pragma once

#include <string>

class QWidget;

namespace ui {

// The open dialog (dlgOpenMedia). Qt's own dialog, not the desktop's: a typed name of a file
// that does not exist, or with another extension, is returned unchanged.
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
