// In a Wayland session the viewer asks Qt for XWayland (xcb), unless the user chose a
// platform through QT_QPA_PLATFORM or -platform.

#include "EnvironmentOverride.h"
#include "platform/SessionPlatform.h"

#include <QtTest>

#include <vector>

// Tests the decision to use XWayland and the call that acts on it, through the environment and an
// argv built for each row. choice first asks ShouldRunThroughXWayland, then lets
// RunThroughXWaylandInWaylandSession change QT_QPA_PLATFORM and reads the variable back. Either
// Wayland variable is enough for a yes, and a platform already chosen turns it into a no.
class TestSessionPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<QStringList>("arguments"); // after the program's name
        QTest::addColumn<bool>("xwayland");
        QTest::newRow("X11 session") << QByteArray() << QByteArray("x11") << QByteArray()
                                     << QStringList { } << false;
        QTest::newRow("nothing announced") << QByteArray() << QByteArray() << QByteArray()
                                           << QStringList { } << false;
        QTest::newRow("WAYLAND_DISPLAY") << QByteArray("wayland-0") << QByteArray()
                                         << QByteArray() << QStringList { "a.bin" } << true;
        QTest::newRow("XDG_SESSION_TYPE wayland") << QByteArray() << QByteArray("wayland")
                                                  << QByteArray() << QStringList { } << true;
        QTest::newRow("both") << QByteArray("wayland-1") << QByteArray("wayland") << QByteArray()
                              << QStringList { } << true;
        QTest::newRow("QT_QPA_PLATFORM chosen")
            << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray("wayland")
            << QStringList { } << false;
        QTest::newRow("-platform given")
            << QByteArray("wayland-0") << QByteArray() << QByteArray()
            << QStringList { "-platform", "wayland" } << false;
        QTest::newRow("--platform given")
            << QByteArray("wayland-0") << QByteArray() << QByteArray()
            << QStringList { "--platform", "offscreen", "a.bin" } << false;
        // The option needs a value after it to count as a choice; with none following, the answer
        // remains yes.
        QTest::newRow("-platform as the last argument is a clip's name")
            << QByteArray("wayland-0") << QByteArray() << QByteArray()
            << QStringList { "-platform" } << true;
    }
    void choice()
    {
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, qpaPlatform);
        QFETCH(QStringList, arguments);
        QFETCH(bool, xwayland);
        // The three overrides are locals of the whole function, so they are still in place for
        // both platform calls and the final qgetenv.
        testsupport::EnvironmentOverride wayland("WAYLAND_DISPLAY", waylandDisplay);
        testsupport::EnvironmentOverride session("XDG_SESSION_TYPE", sessionType);
        testsupport::EnvironmentOverride platform("QT_QPA_PLATFORM", qpaPlatform);
        // Owns the bytes that argv points into, so it must outlive both calls and stay unchanged
        // once the pointers are taken.
        std::vector<QByteArray> storage { "reelmond" };
        for (const QString& a : arguments)
            storage.push_back(a.toUtf8());
        std::vector<const char*> argv;
        for (const QByteArray& a : storage)
            argv.push_back(a.constData());
        // Ends the array as main's argv ends; the count passed below is storage.size(), which
        // leaves this entry out.
        argv.push_back(nullptr);

        // The question has to come before the action: once QT_QPA_PLATFORM holds xcb, it would
        // count as a platform already chosen and the answer would be no.
        QCOMPARE(platform::ShouldRunThroughXWayland(int(storage.size()), argv.data()), xwayland);
        platform::RunThroughXWaylandInWaylandSession(int(storage.size()), argv.data());
        // Without XWayland the variable must keep the row's value. qgetenv returns an empty array
        // for an unset variable, which compares equal to an empty qpaPlatform.
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), xwayland ? QByteArray("xcb") : qpaPlatform);
    }
};

QTEST_GUILESS_MAIN(TestSessionPlatform)
#include "tst_sessionplatform.moc"
