#include "ui/SkinWidget.h"

#include "platform/X11Desktop.h"
#include "ui/AppIcon.h"
#include "ui/Guard.h"
#include "ui/PullBack.h"
#include "ui/RegionData.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace ui {

namespace {
constexpr int MoveWatchIntervalMs = 30;
}

SkinWidget::SkinWidget(QWidget* form, const QImage& picture, const QByteArray& regionData)
    : QWidget(form), m_picture(QPixmap::fromImage(picture))
{
    setGeometry(0, 0, form->width(), form->height());
    setAttribute(Qt::WA_OpaquePaintEvent);
    QRegion outline;
    if (const std::optional<RegionData> region = ParseRegionData(regionData))
        outline = region->ToRegion();
    if (!outline.isEmpty())
        form->setMask(outline);
    // The task bar shows the set itself.
    form->setWindowIcon(AppIcon(picture, outline));

    // Qt is not told reliably when a window-manager move ends: watch the real button.
    m_moveWatch.setInterval(MoveWatchIntervalMs);
    connect(&m_moveWatch, &QTimer::timeout, this, [this] {
        Guard([this] {
            if (platform::PointerButtonDown())
                return;
            m_moveWatch.stop();
            PullBackNow();
        });
    });
}

void SkinWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawPixmap(event->rect(), m_picture, event->rect());
}

void SkinWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        PullBackNow();
        return;
    }
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) {
        WatchSystemMove();
        return;
    }
    // No window manager to move us: follow the mouse until the release.
    m_manualDrag = true;
    m_dragOffset = event->globalPosition().toPoint() - window()->pos();
}

void SkinWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_manualDrag)
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
}

void SkinWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_manualDrag || event->button() != Qt::LeftButton)
        return;
    m_manualDrag = false;
    PullBackNow();
}

void SkinWidget::WatchSystemMove() { m_moveWatch.start(); }

void SkinWidget::PullBackNow()
{
    QWidget* form = window();
    const QPoint where = platform::WindowScreenPosition(form->winId()).value_or(form->pos());
    const QSize display = QGuiApplication::primaryScreen()->geometry().size();
    const QPoint target = PullBack(QRect(where, form->size()), display);
    if (target == where)
        return;
    // Qt may still hold the pre-move position; move away from it first so the move is sent.
    if (form->pos() == target)
        form->move(target + QPoint(1, 0));
    form->move(target);
}

} // namespace ui
