#pragma once

#include <QImage>

namespace skingen {

enum class Glyph { Quit, Open, Previous, Next };

// A 30 x 30 button glyph, 8-bit indexed: a raised round grey face on pure black (the
// transparent colour; the bottom-left pixel is black). The face itself holds no pure black.
QImage PaintGlyph(Glyph glyph);

} // namespace skingen
