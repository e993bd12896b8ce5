#include "ui/SkinWidget.h"

#include "platform/X11Desktop.h"
#include "ui/DeviceScale.h"
#include "ui/Guard.h"
#include "ui/PullBack.h"
#include "ui/RegionData.h"
#include "ui/SkinAssets.h"

#include <QApplication>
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
    : QWidget(form), m_picture(picture)
{
    setGeometry(0, 0, form->width(), form->height());
    setAttribute(Qt::WA_OpaquePaintEvent);
    QRegion outline;
    if (const std::optional<RegionData> region = ParseRegionData(regionData)) {
        outline = region->ToRegion();
        m_outline = region->rects;
    }
    if (!outline.isEmpty())
        form->setMask(outline);
    // The task bar shows the set itself.
    form->setWindowIcon(LoadWindowIcon());

    // Qt is not told reliably when a window-manager move ends: watch the real button.
    m_moveWatch.setInterval(MoveWatchIntervalMs);
    connect(&m_moveWatch, &QTimer::timeout, this, [this] {
        Guard([this] {
            if (platform::PointerButtonDown())
                return;
            m_moveWatch.stop();
            // A move whose release came before the window manager took the pointer would wait
            // for it forever; after a finished move this does nothing.
            platform::CancelWindowManagerMove(window()->winId());
            PullBackNow();
        });
    });
}

void SkinWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0) {
        // Drawn as loaded: Qt reads the palette picture span by span, so no second full-size
        // copy (1.8 MB) is kept for the rare full repaint.
        m_devicePicture = QPixmap();
        painter.drawImage(0, 0, m_picture);
        return;
    }
    // Scaled once per ratio and drawn one to one, so partial repaints cannot disagree.
    if (m_devicePicture.isNull() || m_devicePicture.devicePixelRatio() != ratio)
        m_devicePicture = QPixmap::fromImage(ScaleImageToDevice(m_picture, ratio));
    painter.drawPixmap(0, 0, m_devicePicture);
}

void SkinWidget::showEvent(QShowEvent*)
{
    // The native window exists by now and is not yet mapped.
    ApplyDeviceOutline();
    if (QWindow* handle = window()->windowHandle())
        connect(handle, &QWindow::screenChanged, this, &SkinWidget::ApplyDeviceOutline,
                Qt::UniqueConnection);
}

void SkinWidget::ApplyDeviceOutline()
{
    const qreal ratio = window()->devicePixelRatioF();
    if (m_outline.empty() || ratio == 1.0)
        return; // Qt's own mask is exact at ratio 1
    platform::SetWindowShape(window()->winId(), ScaleRectsToDevice(m_outline, ratio));
}

void SkinWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        PullBackNow();
        return;
    }
    // A window-manager move started now would wait for this release even when it has already
    // come (a press and release at once, as touch and scripted input send them); the window
    // would then hang on the pointer. Wait until the pointer moves with the button held.
    m_pressedAt = event->globalPosition().toPoint();
}

void SkinWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pointer = event->globalPosition().toPoint();
    if (m_manualDrag) {
        window()->move(pointer - m_dragOffset);
        return;
    }
    if (m_pressedAt && (event->buttons() & Qt::LeftButton)
        && (pointer - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance())
        StartMove(pointer);
}

void SkinWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_pressedAt) {
        m_pressedAt.reset();
        PullBackNow(); // a press that never became a move
        return;
    }
    if (!m_manualDrag)
        return;
    m_manualDrag = false;
    PullBackNow();
}

void SkinWidget::StartMove(const QPoint& pointer)
{
    const QPoint pressedAt = *m_pressedAt;
    m_pressedAt.reset();
    QWidget* form = window();
    // Anchored at the press, so the pressed spot comes back under the pointer at once. The
    // window manager counts device pixels.
    const QPoint device = (QPointF(pressedAt) * form->devicePixelRatioF()).toPoint();
    if (platform::StartWindowManagerMove(form->winId(), device)) {
        WatchSystemMove();
        return;
    }
    // No window manager to move us: follow the mouse until the release.
    m_manualDrag = true;
    m_dragOffset = pressedAt - form->pos();
    form->move(pointer - m_dragOffset);
}

void SkinWidget::WatchSystemMove() { m_moveWatch.start(); }

void SkinWidget::PullBackNow()
{
    QWidget* form = window();
    // The X server counts device pixels; the rule works in the window's logical pixels.
    const qreal ratio = form->devicePixelRatioF();
    QPoint where = form->pos();
    if (const std::optional<QPoint> device = platform::WindowScreenPosition(form->winId()))
        where = QPoint(qRound(device->x() / ratio), qRound(device->y() / ratio));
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
