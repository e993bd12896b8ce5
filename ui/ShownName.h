#pragma once

#include <QString>

#include <string_view>

namespace ui {

// A file-system name or path (or a text line holding one) as the user sees it: valid UTF-8 as
// its characters, each byte that is not part of a valid sequence as U+FFFD, and every
// character that would break the line as U+FFFD too (OneLineText), so that a name always
// shows on one line. Only for display: the name itself stays in its bytes.
QString ShownName(std::string_view bytes);

} // namespace ui
