#pragma once

#include <QString>

#include <string>

class QDialog;

namespace ui {

// The application title: the caption of every message box.
inline const QString ApplicationTitle = QStringLiteral("[Reelmond]");

// The simple message box: no icon, one OK button (Enter and Esc close it); returns when the
// user has dismissed it.
void ShowMessage(const std::string& text);

// The error box: stop icon, one OK button, the message with the full-stop rule applied.
void ShowErrorBox(const std::string& message);

// Ends a box that waits for the user the way the user would: a message box as if its OK button
// had been pressed, any other dialog (the Open dialog) cancelled. The box's exec() returns once
// control is back in its event loop, and its caller goes on as after the user's answer.
void DismissBox(QDialog& box);

// Every box of the application on the screen, each ended as DismissBox does.
void DismissOpenBoxes();

} // namespace ui
