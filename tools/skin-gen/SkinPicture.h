#pragma once

#include "Outline.h"

#include <QImage>

namespace skingen {

// The television set, 779 x 582, 8-bit indexed. Pure black appears only on the screen (rows
// 36..522, columns 28..741, a few rows from column 26 or 27), which holds the video area
// 32..735 x 40..519; the housing's colours reach the outline's edge, and outside it lie a
// mid-grey background and a dark fringe. The control band (rows 531..576) is dark, with the
// strip's own colour under the control strip (172..664 x 531..565).
// Needs a QGuiApplication (the brand plate's lettering).
QImage PaintSkin(const Outline& outline);

} // namespace skingen
