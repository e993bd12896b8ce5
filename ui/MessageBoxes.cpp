#include "ui/MessageBoxes.h"

#include "platform/Errors.h"

#include <QMessageBox>

namespace ui {

namespace {
void Show(QMessageBox::Icon icon, const std::string& text)
{
    QMessageBox box(icon, ApplicationTitle, QString::fromStdString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}
} // namespace

void ShowMessage(const std::string& text) { Show(QMessageBox::NoIcon, text); }

void ShowErrorBox(const std::string& message)
{
    Show(QMessageBox::Critical, platform::ErrorBoxText(message));
}

} // namespace ui
