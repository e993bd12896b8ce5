#pragma once

#include <QString>

class QWidget;

namespace testsupport {

// Types text into the open dialog's file-name field as a user would (the window active, the
// field focused, its old text erased), then presses Enter. Fails the running test when the
// dialog has no such field.
void TypeIntoOpenDialog(QWidget* dialog, const QString& text);

} // namespace testsupport
