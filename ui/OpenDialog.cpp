/*
 * Builds a new window for each call; cancelling leaves FileName as it was.
 */
#include "ui/OpenDialog.h"

#include "ui/OpenDialogWindow.h"

namespace ui {

bool OpenDialog::Execute()
{
    OpenDialogWindow window(m_parent, FileName);
    if (window.exec() != QDialog::Accepted)
        return false;
    FileName = window.Chosen();
    return true;
}

} // namespace ui
