#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace ui {

// Where a window at `window` goes when pulled back onto a display of `display` size: left and
// top raised to 0, then a window reaching past the right or bottom edge moved to end one
// pixel short of it. A window wider or taller than the display ends with a negative left or
// top. A window that ends exactly on an edge stays.
QPoint PullBack(const QRect& window, const QSize& display);

} // namespace ui
