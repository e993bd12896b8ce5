#pragma once

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace ui {

// The skin (CoolForm1): paints the television picture at its own size, cuts the window to
// the stored outline, moves the window on a left-button drag and pulls it back onto the
// primary display after every mouse-button press.
class SkinWidget : public QWidget {
public:
    // regionData: the stored region blob; an empty or unusable one leaves the window
    // rectangular.
    SkinWidget(QWidget* form, const QImage& picture, const QByteArray& regionData);

    // Pulls the window back onto the primary display, from where it really is.
    void PullBackNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void WatchSystemMove();

    QPixmap m_picture;
    QTimer m_moveWatch;     // a window-manager move: until the button is up
    QPoint m_dragOffset;    // a manual move: from the window's corner to the pointer
    bool m_manualDrag = false;
};

} // namespace ui
