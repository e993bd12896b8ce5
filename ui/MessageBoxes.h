#pragma once

#include <QString>

#include <string>

namespace ui {

// The application title: the caption of every message box.
inline const QString ApplicationTitle = QStringLiteral("[Reelmond]");

// The simple message box: no icon, one OK button (Enter and Esc close it); returns when the
// user has dismissed it.
void ShowMessage(const std::string& text);

// The error box: stop icon, one OK button, the message with the full-stop rule applied.
void ShowErrorBox(const std::string& message);

} // namespace ui
