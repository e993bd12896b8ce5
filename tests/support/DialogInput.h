#pragma once

#include <QByteArray>
#include <QKeySequence>
#include <QString>

class QWidget;

namespace testsupport {

enum class ThenEnter { No, Yes };

// Types text into the open dialog's file-name field as a user would (the window active, the
// field focused, its old text erased), then presses Enter unless told not to. Fails the running
// test when the dialog has no such field.
void TypeIntoOpenDialog(QWidget* dialog, const QString& text, ThenEnter enter = ThenEnter::Yes);

// Presses keys (one key with its modifiers, or a few in a row) with the focus in the dialog's
// part of that object name ("entryList", "fileNameEdit", "lookInCombo", ...).
void PressInOpenDialog(QWidget* dialog, const QString& part, const QKeySequence& keys);

// Chooses the entry of the dialog's "Look in" box that shows text, with the mouse in its list.
// Fails the running test when there is none.
void ChooseInLookIn(QWidget* dialog, const QString& text);

// The folder the dialog shows (its "Look in" box), as the file system's bytes.
QByteArray OpenDialogFolder(QWidget* dialog);

} // namespace testsupport
