#pragma once

#include <QString>

#include <string_view>

namespace ui {

// A file-system name or path as the user sees it: valid UTF-8 as its characters, each byte that
// is not part of a valid sequence as U+FFFD, and each control character as its visible picture
// (U+2400 and on), so that a name always shows on one line. Only for display: the name itself
// stays in its bytes.
QString ShownName(std::string_view bytes);

} // namespace ui
