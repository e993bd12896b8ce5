// The screen pull-back after a press on the skin, on a 1920 x 1080 display unless a row
// says otherwise.
#include "ui/PullBack.h"

#include <QtTest>

// Runs ui::PullBack over a table of window rectangles and display sizes and compares the top-left
// corner it returns. Qt Test calls pullBack once for each row that pullBack_data adds. The rows at
// the right and bottom edges sit on both sides of the limit, so a comparison that is off by one
// pixel makes a row fail.
class TestPullBack : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pullBack_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QSize>("display");
        QTest::addColumn<QPoint>("expected");
        const QSize fullHd(1920, 1080);
        QTest::newRow("inside stays") << QRect(100, 100, 779, 582) << fullHd << QPoint(100, 100);
        QTest::newRow("flush with the right edge stays")
            << QRect(1920 - 779, 10, 779, 582) << fullHd << QPoint(1141, 10);
        // The window starts at column 1142 and would end at 1921, one past 1920. The answer is
        // 1140, one column left of the flush 1141.
        QTest::newRow("one past the right edge ends one short")
            << QRect(1920 - 778, 10, 779, 582) << fullHd << QPoint(1920 - 780, 10);
        QTest::newRow("flush with the bottom stays")
            << QRect(10, 1080 - 582, 779, 582) << fullHd << QPoint(10, 498);
        QTest::newRow("one past the bottom ends one short")
            << QRect(10, 1080 - 581, 779, 582) << fullHd << QPoint(10, 1080 - 583);
        QTest::newRow("left of the display goes to column 0")
            << QRect(-300, 50, 779, 582) << fullHd << QPoint(0, 50);
        QTest::newRow("above the display goes to row 0")
            << QRect(50, -1, 779, 582) << fullHd << QPoint(50, 0);
        QTest::newRow("on a display to the right") << QRect(2500, 1300, 779, 582) << fullHd
                                                   << QPoint(1920 - 780, 1080 - 583);
        QTest::newRow("at the origin stays") << QRect(0, 0, 779, 582) << fullHd << QPoint(0, 0);
        // The right and bottom rule has the last word: 640 - 780 = -140 and 480 - 583 = -103.
        // Raising negatives to 0 afterwards would give (0, 0).
        QTest::newRow("wider and taller than the display")
            << QRect(-20, -20, 779, 582) << QSize(640, 480) << QPoint(640 - 780, 480 - 583);
        QTest::newRow("exactly the display's size stays")
            << QRect(0, 0, 779, 582) << QSize(779, 582) << QPoint(0, 0);
    }
    void pullBack()
    {
        QFETCH(QRect, window);
        QFETCH(QSize, display);
        QFETCH(QPoint, expected);
        QCOMPARE(ui::PullBack(window, display), expected);
    }
};

QTEST_GUILESS_MAIN(TestPullBack)
#include "tst_pullback.moc"
