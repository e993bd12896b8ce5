#include "DialogInput.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

namespace testsupport {

namespace {

// Gives part the focus within the active dialog; false when it cannot be had.
bool Focus(QWidget* dialog, QWidget* part)
{
    dialog->activateWindow();
    part->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([part] { return part->hasFocus(); }, 3000);
}

} // namespace

void TypeIntoOpenDialog(QWidget* dialog, const QString& text, ThenEnter enter)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    QVERIFY(Focus(dialog, edit));
    // Erased as a user erases it; Backspace in an empty field would go up a folder.
    if (!edit->text().isEmpty()) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    QTest::keyClicks(edit, text);
    if (enter == ThenEnter::Yes)
        QTest::keyClick(edit, Qt::Key_Return);
}

void PressInOpenDialog(QWidget* dialog, const QString& part, const QKeySequence& keys)
{
    auto* widget = dialog->findChild<QWidget*>(part);
    QVERIFY2(widget, qPrintable(QStringLiteral("no part named ") + part));
    QVERIFY(Focus(dialog, widget));
    QVERIFY2(!keys.isEmpty(), "no keys given");
    for (int i = 0; i < keys.count(); ++i) {
        // The focus may have moved with the key before (Tab): each key goes where it now is.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : widget;
        QTest::keySequence(target, QKeySequence(keys[i]));
    }
}

void ChooseInLookIn(QWidget* dialog, const QString& text)
{
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    QVERIFY(combo);
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("not in Look in: ") + text));
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    // The popup takes no release this soon after it opened, as a user's click never comes.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QModelIndex item = list->model()->index(index, combo->modelColumn());
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, { }, list->visualRect(item).center());
    QVERIFY(QTest::qWaitFor([list] { return !list->isVisible(); }, 3000));
}

QByteArray OpenDialogFolder(QWidget* dialog)
{
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    return combo ? combo->currentData().toByteArray() : QByteArray();
}

} // namespace testsupport
