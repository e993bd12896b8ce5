/*
 * Checks for an active modal widget every 20 ms, on a timer that the widget's own event loop keeps
 * firing. Message boxes are recorded first, then handler or Escape deals with the widget.
 */
#include "ModalWatcher.h"

#include <QApplication>
#include <QtTest>

namespace testsupport {

ModalWatcher::ModalWatcher()
{
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // A box that handler leaves open is counted again at the next tick.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++seen.count;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
        }
        if (handler)
            handler(modal);
        else
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    m_timer.start();
}

} // namespace testsupport
