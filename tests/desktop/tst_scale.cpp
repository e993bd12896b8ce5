// The real viewer at scale factors 1, 1.25, 1.5 and 2 (QT_SCALE_FACTOR) on a display large
// enough for the whole set: the window's device size, an outline without holes or specks
// against the nearest-neighbour rule, the skin where it belongs (pixel-doubled at 2), the
// Quit button on its place, and the pull-back working in logical pixels. Each screenshot is
// kept as scale-<factor>.png in the test's working folder.

#include "ui/DeviceScale.h"
#include "ui/RegionData.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QtTest>

#include <cmath>

namespace {

// The same colour initTestCase gives the root window. The alpha is ff because pixel() on an RGB32
// image reports every pixel as opaque, so plain equality tells desktop from viewer.
constexpr QRgb RootColour = 0xff3366aa;

// The exit status is not looked at: a tool that cannot start or prints nothing yields an empty
// array, which ViewerWindow reads as "no window".
QByteArray Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

// "left top width height" of the viewer's visible main window, in device pixels.
std::optional<QRect> ViewerWindow(qint64 pid)
{
    const QList<QByteArray> ids = Run(QStringLiteral("xdotool"),
                                      { "search", "--onlyvisible", "--pid", QString::number(pid),
                                        "--name", "^Ostrane Add-on" })
                                      .split('\n');
    // Splitting empty output still gives one empty element, so the second test is the one that
    // catches a search without a hit.
    if (ids.isEmpty() || ids.front().isEmpty())
        return std::nullopt;
    const QString info = QString::fromLatin1(
        Run(QStringLiteral("xwininfo"), { "-id", QString::fromLatin1(ids.front()) }));
    // Matching is case-sensitive, so xwininfo's "Border width" line is not taken for "Width". The
    // optional minus admits windows partly left of or above the display. A field that is not found
    // reads as 0.
    auto field = [&](const char* name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

// Window 0 is the whole desktop, so the root colour shows wherever the viewer's shape leaves it
// uncovered. grabWindow counts in the test's own logical pixels, which equal device pixels only
// while the test itself runs unscaled.
QImage Grab(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QByteArray Asset(const char* name)
{
    QFile file(qEnvironmentVariable("REELMOND_SOURCE_DIR") + QStringLiteral("/ui/assets/")
               + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Owns one viewer process for the length of a test; a failed check returns from the test function
// and still ends the process through the destructor.
class Viewer {
public:
    explicit Viewer(qreal scale)
    {
        // The factor goes into the child's environment only, so the test keeps its own scale and
        // measures in device pixels.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        m_process.setProcessEnvironment(environment);
        m_process.start(qEnvironmentVariable("REELMOND_BINARY"), { });
    }
    ~Viewer()
    {
        // Asks first and kills after 5 s. The last wait collects a killed process and returns at
        // once for one that has already ended, so no viewer is left to be found by the next test's
        // window search.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    std::optional<QRect> Window()
    {
        std::optional<QRect> found;
        // The count is tested before the search, giving at most 100 searches with 100 ms between
        // them; the assignment inside the condition ends the loop at the first hit.
        for (int i = 0; i < 100 && !(found = ViewerWindow(m_process.processId())); ++i)
            QTest::qWait(100);
        return found;
    }

private:
    QProcess m_process;
};

} // namespace

class TestScale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QProcess::execute(QStringLiteral("xsetroot"), { "-solid", "#3366AA" }) == 0);
        const std::optional<ui::RegionData> region = ui::ParseRegionData(Asset("mask2.bin"));
        QVERIFY(region);
        m_outline = QImage(779, 582, QImage::Format_Grayscale8);
        m_outline.fill(0);
        // right() and bottom() of a QRect are the last pixels inside it, hence the inclusive
        // loops. The result is a mask in logical pixels: 255 inside the window's shape, 0 outside.
        for (const QRect& r : region->rects)
            for (int y = r.top(); y <= r.bottom() && !r.isNull(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    m_outline.setPixel(x, y, qRgb(255, 255, 255));
        // The same format as the grabs, so that pixels can be compared with ==.
        m_skin = QImage::fromData(Asset("skin.png")).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!m_skin.isNull());
    }

    void screen_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1") << 1.0 << QSize(779, 582);
        // 779 * 1.25 = 973.75 and 582 * 1.25 = 727.5: sizes round to the nearest pixel, halves
        // upwards.
        QTest::newRow("1.25") << 1.25 << QSize(974, 728);
        QTest::newRow("1.5") << 1.5 << QSize(1169, 873);
        QTest::newRow("2") << 2.0 << QSize(1558, 1164);
    }
    void screen()
    {
        QFETCH(qreal, scale);
        QFETCH(QSize, size);
        Viewer viewer(scale);
        const std::optional<QRect> window = viewer.Window();
        QVERIFY2(window, "no viewer window within 10 s");
        QCOMPARE(window->size(), size);
        // Pixels beyond the display cannot be grabbed, so every later check rests on this.
        QVERIFY2(QGuiApplication::primaryScreen()->geometry().contains(*window),
                 "the whole set is on the display");
        // With the window wholly on the display, a pointer at 0,0 is on neither the housing point
        // nor the Quit button sampled below.
        QProcess::execute(QStringLiteral("xdotool"), { "mousemove", "0", "0" });

        // Wait for the housing to be drawn, then look at every device pixel of the window.
        const QPoint housing(ui::DeviceEdge(15, scale), ui::DeviceEdge(300, scale));
        QImage shot;
        // Up to 5 s. If the housing never appears, the last shot goes on to the checks and is
        // reported as holes.
        for (int i = 0; i < 50; ++i) {
            shot = Grab(*window);
            if (shot.pixel(housing) != RootColour)
                break;
            QTest::qWait(100);
        }
        // Saved before the checks, so a failing run leaves its picture too.
        shot.save(QStringLiteral("scale-%1.png").arg(scale));

        int holes = 0, specks = 0, wrongSkin = 0;
        QString first;
        const int skinRows = ui::DeviceEdge(531, scale); // above the control strip
        for (int Y = 0; Y < shot.height(); ++Y)
            for (int X = 0; X < shot.width(); ++X) {
                // Nearest-neighbour source column: at 1.5, device columns 0 and 1 show logical 0,
                // column 2 shows 1, columns 3 and 4 show 2. The small addend keeps a quotient just
                // under a whole number from falling to the column before; the limit keeps the
                // index inside the 779 columns.
                const int x = std::min(778, int(std::floor(X / scale + 1e-9)));
                const int y = std::min(581, int(std::floor(Y / scale + 1e-9)));
                const bool inside = qGray(m_outline.pixel(x, y)) != 0;
                const bool desktop = shot.pixel(X, Y) == RootColour;
                const bool wrong = inside && Y < skinRows && shot.pixel(X, Y) != m_skin.pixel(x, y);
                // inside == desktop covers both faults: both true is a hole, both false a speck.
                // Only the first position is kept for the message.
                if ((inside == desktop || wrong) && first.isEmpty())
                    first = QStringLiteral("%1,%2").arg(X).arg(Y);
                holes += inside && desktop;
                specks += !inside && !desktop;
                wrongSkin += wrong;
            }
        QVERIFY2(holes == 0 && specks == 0 && wrongSkin == 0,
                 qPrintable(QStringLiteral("%1 holes, %2 specks, %3 pixels off the skin; first "
                                           "at %4")
                                .arg(holes).arg(specks).arg(wrongSkin).arg(first)));

        // The Quit button's red disc, where the control strip puts it.
        const QRgb quit = shot.pixel(ui::DeviceEdge(172 + 1 + 15, scale),
                                     ui::DeviceEdge(531 + 2 + 15, scale));
        QVERIFY2(qRed(quit) > 150 && qGreen(quit) < 80 && qBlue(quit) < 80,
                 qPrintable(QStringLiteral("Quit's middle is %1").arg(quit, 8, 16)));
    }

    void pullBack_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void pullBack()
    {
        // A window wholly on the display stays where it is after a right click on the
        // housing; one hanging over the bottom edge comes back to display height - 583, all
        // counted in logical pixels.
        QFETCH(qreal, scale);
        Viewer viewer(scale);
        std::optional<QRect> window = viewer.Window();
        QVERIFY2(window, "no viewer window within 10 s");
        const QSize display = QGuiApplication::primaryScreen()->geometry().size();
        const int logicalHeight = int(display.height() / scale);
        const QString id = QString::fromLatin1(
            Run(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--name", "^Ostrane Add-on" })
                .split('\n')
                .front());

        // Takes the corner in device pixels, right-clicks the housing there and returns where the
        // window ends up. If the window is gone it returns 0,0, which fails the check on the left
        // edge.
        auto moveAndClick = [&](int left, int top) {
            QProcess::execute(QStringLiteral("xdotool"),
                              { "windowmove", "--sync", id, QString::number(left),
                                QString::number(top) });
            QTest::qWait(300);
            const QPoint at(left + ui::DeviceEdge(15, scale), top + ui::DeviceEdge(300, scale));
            QProcess::execute(QStringLiteral("xdotool"),
                              { "mousemove", QString::number(at.x()), QString::number(at.y()),
                                "click", "3" });
            QTest::qWait(500);
            return ViewerWindow(viewer_pid(id)).value_or(QRect()).topLeft();
        };

        // Logically 100 above the bottom edge's limit: stays.
        const int fitsTop = int((logicalHeight - 583 - 100) * scale);
        // On a display 2400 high at scale 2, logicalHeight is 1200 and fitsTop (1200 - 683) * 2 =
        // 1034.
        const QPoint stayed = moveAndClick(100, fitsTop);
        QVERIFY2(std::abs(stayed.x() - 100) <= 1 && std::abs(stayed.y() - fitsTop) <= 1,
                 qPrintable(QStringLiteral("moved to %1,%2").arg(stayed.x()).arg(stayed.y())));
        // Hanging 50 logical pixels over the bottom: pulled back.
        const int overTop = int((logicalHeight - 582 + 50) * scale);
        const QPoint back = moveAndClick(100, overTop);
        QVERIFY2(std::abs(back.x() - 100) <= 1, "left stays");
        // With the same display, overTop is 1336 and the expected top 617 * 2 = 1234. At 1.5 the
        // product can end in a half, 1017 * 1.5 = 1525.5, hence the tolerance of one pixel.
        QVERIFY2(std::abs(back.y() - (logicalHeight - 583) * scale) <= 1,
                 qPrintable(QStringLiteral("top %1, want %2").arg(back.y())
                                .arg((logicalHeight - 583) * scale)));
    }

    void drag_data() { pullBack_data(); }
    void drag()
    {
        // A drag on the housing moves the set by as many device pixels as the pointer moved.
        QFETCH(qreal, scale);
        Viewer viewer(scale);
        const std::optional<QRect> window = viewer.Window();
        QVERIFY2(window, "no viewer window within 10 s");
        const QPoint start = window->topLeft()
                             + QPoint(ui::DeviceEdge(15, scale), ui::DeviceEdge(300, scale));
        const QPoint delta(-120, -60);
        QProcess::execute(QStringLiteral("xdotool"),
                          { "mousemove", QString::number(start.x()), QString::number(start.y()),
                            "mousedown", "1" });
        for (int step = 1; step <= 10; ++step) {
            // Steps of -12,-6, so the window sees a run of moves; the tenth lands exactly on start
            // + delta.
            const QPoint at = start + delta * step / 10;
            QProcess::execute(QStringLiteral("xdotool"),
                              { "mousemove", QString::number(at.x()), QString::number(at.y()) });
            QTest::qWait(30);
        }
        // Lets the last move be handled before the button goes up.
        QTest::qWait(200);
        QProcess::execute(QStringLiteral("xdotool"), { "mouseup", "1" });
        QTest::qWait(500);
        const QString id = QString::fromLatin1(
            Run(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--name", "^Ostrane Add-on" })
                .split('\n')
                .front());
        const QPoint moved = ViewerWindow(viewer_pid(id)).value_or(QRect()).topLeft();
        const QPoint want = window->topLeft() + delta;
        QVERIFY2((moved - want).manhattanLength() <= 3,
                 qPrintable(QStringLiteral("at %1,%2, want %3,%4")
                                .arg(moved.x()).arg(moved.y()).arg(want.x()).arg(want.y())));
    }

private:
    // Gives 0 when the tool prints no number.
    static qint64 viewer_pid(const QString& windowId)
    {
        return Run(QStringLiteral("xdotool"), { "getwindowpid", windowId }).trimmed().toLongLong();
    }

    // Both images are in logical pixels, filled once by initTestCase and only read by screen().
    QImage m_outline;
    QImage m_skin;
};

QTEST_MAIN(TestScale)
#include "tst_scale.moc"
