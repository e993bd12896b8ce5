#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace ui {

// The video area (TV): shows the frame it was last given, stretched over its whole size
// (aspect ratio not kept). Black until the first frame. A left click runs onClick.
class VideoArea : public QWidget {
public:
    explicit VideoArea(QWidget* parent);

    // Paints frame at once (synchronously) and keeps it for later repaints; keeping the QImage
    // shares its buffer, so no copy is made.
    void ShowFrame(const QImage& frame);
    const QImage& Frame() const { return m_frame; }

    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_frame;
};

} // namespace ui
