#pragma once

#include <QString>

namespace ui {

// The text as one line: every character that would break the line or show as nothing (the
// control characters, the line and paragraph separators) becomes U+FFFD, the mark that already
// stands for bytes that cannot be decoded. Only for showing; names stay as they are elsewhere.
QString OneLineText(QString text);

} // namespace ui
