#include "ui/MessageBoxes.h"

#include "platform/Errors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace ui {

namespace {

// What a title bar takes beside its caption: a window icon and three buttons with their
// spacing (openbox's default theme takes 112 px).
constexpr int TitleBarRoom = 120;

// A box sizes itself by its text, but the window manager cuts a caption that does not fit
// beside the title bar's icon and buttons ("[Re...nd]"). Title bars draw the caption in about
// the general font, bold; hold the box at least that wide.
void HoldCaptionWidth(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont captionFont = QApplication::font();
    captionFont.setBold(true);
    const QMargins margins = grid->contentsMargins();
    const int width = QFontMetrics(captionFont).horizontalAdvance(box.windowTitle())
        + TitleBarRoom - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void Show(QMessageBox::Icon icon, const std::string& text)
{
    QMessageBox box(icon, ApplicationTitle, QString::fromStdString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    HoldCaptionWidth(box);
    box.exec();
}
} // namespace

void ShowMessage(const std::string& text) { Show(QMessageBox::NoIcon, text); }

void ShowErrorBox(const std::string& message)
{
    Show(QMessageBox::Critical, platform::ErrorBoxText(message));
}

void DismissBox(QDialog& box)
{
    auto* message = qobject_cast<QMessageBox*>(&box);
    if (QAbstractButton* ok = message ? message->button(QMessageBox::Ok) : nullptr)
        ok->click();
    else
        box.reject();
}

void DismissOpenBoxes()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(window); box && box->isVisible())
            DismissBox(*box);
}

} // namespace ui
