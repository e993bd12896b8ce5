#pragma once

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

namespace ui {

// The skin (CoolForm1): paints the television picture at its own size, cuts the window to
// the stored outline, moves the window on a left-button drag and pulls it back onto the
// primary display after every mouse-button press. The move starts once the pointer has moved
// with the button held: a press and release that arrive together never start one.
class SkinWidget : public QWidget {
public:
    // regionData: the stored region blob; an empty or unusable one leaves the window
    // rectangular.
    SkinWidget(QWidget* form, const QImage& picture, const QByteArray& regionData);

    // Pulls the window back onto the primary display, from where it really is.
    void PullBackNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void StartMove(const QPoint& pointer);
    void WatchSystemMove();
    // At a device pixel ratio other than 1, cuts the window to the outline in device pixels.
    void ApplyDeviceOutline();

    QImage m_picture;
    QPixmap m_devicePicture; // m_picture at the device pixel ratio it was last painted at
    std::vector<QRect> m_outline; // the stored rectangles; empty: no region
    QTimer m_moveWatch;     // a window-manager move: until the button is up
    QPoint m_dragOffset;    // a manual move: from the window's corner to the pointer
    std::optional<QPoint> m_pressedAt; // a left press that has not become a move yet (global)
    bool m_manualDrag = false;
};

} // namespace ui
