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

// The folder the dialog shows (its "Look in" box), as the file system's bytes.
QByteArray OpenDialogFolder(QWidget* dialog);

} // namespace testsupport
