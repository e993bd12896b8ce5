#pragma once

#include <QImage>
#include <QRegion>

namespace ui {

// The program's icon is the set itself: the skin picture inside its window outline (an empty
// outline keeps the whole picture), transparent around it, centred on a square and scaled
// smoothly to size x size pixels. The installed icons and the window's icon (LoadWindowIcon)
// are drawn with it at build time.
QImage DrawAppIcon(const QImage& skin, const QRegion& outline, int size);

} // namespace ui
