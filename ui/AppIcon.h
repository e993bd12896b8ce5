#pragma once

#include <QIcon>
#include <QImage>
#include <QRegion>

namespace ui {

// The program's icon is the set itself: the skin picture inside its window outline (an empty
// outline keeps the whole picture), transparent around it, centred on a square and scaled
// smoothly to size x size pixels. The installed icons and the window's icon come from here.
QImage DrawAppIcon(const QImage& skin, const QRegion& outline, int size);

// The window's icon at the sizes a task bar asks for.
QIcon AppIcon(const QImage& skin, const QRegion& outline);

} // namespace ui
