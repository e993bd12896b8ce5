/*
 * Decodes the bytes to code points, builds a QString from them and passes it through OneLineText
 * last.
 */
#include "ui/ShownName.h"

#include "platform/NameCase.h"
#include "ui/OneLineText.h"

namespace ui {

QString ShownName(std::string_view bytes)
{
    constexpr char32_t replacement = 0xFFFD;
    const std::u32string characters = platform::DecodeName(bytes, replacement);
    return OneLineText(
        QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size())));
}

} // namespace ui
