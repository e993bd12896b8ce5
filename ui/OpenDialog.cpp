#include "ui/OpenDialog.h"

#include <QFile>
#include <QFileDialog>

namespace ui {

bool OpenDialog::Execute()
{
    QFileDialog dialog(m_parent, QStringLiteral("Select... "));
    dialog.setObjectName(QStringLiteral("dlgOpenMedia"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("Pellow Bins (*.bin)"));
    if (!FileName.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(FileName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return true;
}

} // namespace ui
