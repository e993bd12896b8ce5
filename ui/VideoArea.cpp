#include "ui/VideoArea.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

VideoArea::VideoArea(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted by paintEvent: nothing beneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void VideoArea::ShowFrame(const QImage& frame)
{
    m_frame = frame;
    repaint();
}

void VideoArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_frame.isNull())
        painter.fillRect(rect(), Qt::black);
    else if (m_frame.size() == size())
        painter.drawImage(0, 0, m_frame);
    else
        painter.drawImage(rect(), m_frame);
}

void VideoArea::mousePressEvent(QMouseEvent* event)
{
    // Accepted, so a press here never reaches the skin and never starts a drag.
    event->accept();
}

void VideoArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && onClick)
        onClick();
}

} // namespace ui
