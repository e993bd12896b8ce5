/*
 * Fits each axis on its own, near edge first, so the far edge wins.
 */
#include "ui/PullBack.h"

namespace ui {

QPoint PullBack(const QRect& window, const QSize& display)
{
    int left = window.x();
    int top = window.y();
    if (left < 0)
        left = 0;
    // 300 wide at 800 on 1000: left becomes 699.
    if (left + window.width() > display.width())
        left = display.width() - window.width() - 1;
    if (top < 0)
        top = 0;
    if (top + window.height() > display.height())
        top = display.height() - window.height() - 1;
    return { left, top };
}

} // namespace ui
