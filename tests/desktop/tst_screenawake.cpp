// The screen kept awake while a clip plays: the real window (fake media) against a fake
// org.freedesktop.ScreenSaver on the test's own session bus (ctest runs it under
// dbus-run-session). Every way a playback ends gives the screen back, never more than one
// cookie is held, and without a bus or without the service the clip plays as ever.
#include "Arguments.h"
#include "FakeMedia.h"
#include "FakeScreenSaver.h"
#include "ModalWatcher.h"

#include "platform/MediaRuntime.h"
#include "platform/ScreenSaverInhibit.h"
#include "platform/VideoDevice.h"
#include "playback/PlaybackFlags.h"
#include "ui/Application.h"
#include "ui/MainForm.h"

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using testsupport::FakeMediaFactory;
using testsupport::FakeScreenSaver;
using testsupport::ModalWatcher;

namespace {

// Set in the copy of this test that runs without a session bus.
constexpr char NoBusChild[] = "REELMOND_TEST_WITHOUT_BUS";

const QString OpenFailure = QStringLiteral(" No MPEG2-Codec ! ");

} // namespace

class TestScreenAwake : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_startDir;
    std::unique_ptr<FakeMediaFactory> m_media;
    std::unique_ptr<ui::TfrmMain> m_form;

    QString Clip(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    ui::TfrmMain& Start(const char* clip)
    {
        m_form = std::make_unique<ui::TfrmMain>(testsupport::ArgumentsOf({ Clip(clip) }),
                                                *m_media);
        m_form->FormCreate();
        m_form->Timer1.stop();
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form.get()))
            qWarning("window not exposed");
        return *m_form;
    }

    int Logged(const std::string& entry) const
    {
        return int(std::count(m_media->log.begin(), m_media->log.end(), entry));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char* name : { "a.bin", "b.bin", "c.bin", "d.bin" }) {
            QFile file(Clip(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        m_startDir = QDir::currentPath();
    }

    void init()
    {
        playback::StopRequested = false;
        playback::IsPlaying = false;
        playback::ClosePending = false;
        m_media = std::make_unique<FakeMediaFactory>();
        m_media->defaultClip.frameMs = 10;
    }

    void cleanup()
    {
        if (m_form && QTest::currentTestFailed())
            playback::StopRequested = true;
        m_form.reset();
        platform::DirectDrawObject.reset();
        QDir::setCurrent(m_startDir);
    }

    // "+" from b plays c; what happens during it; the fake's record afterwards. The held
    // cookies are counted 100 and 250 ms into the playback; "+" comes at 150 ms, Esc or the
    // close at 350 ms.
    void keptAwakeWhilePlaying_data()
    {
        QTest::addColumn<QString>("service"); // answers, withholds its answers, none
        QTest::addColumn<int>("frames");      // 10 ms each
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("during"); // "", esc, close, plus (then Esc)
        QTest::addColumn<int>("heldWhilePlaying"); // -1: no clip plays then
        QTest::addColumn<int>("inhibits");         // -1: any number
        QTest::addColumn<int>("mostHeld");
        QTest::addColumn<bool>("windowStays");
        QTest::newRow("the clip plays to its end")
            << "answers" << 60 << true << "" << 1 << 1 << 1 << true;
        QTest::newRow("Esc stops the clip")
            << "answers" << 1000 << true << "esc" << 1 << 1 << 1 << true;
        QTest::newRow("the window closes during the clip")
            << "answers" << 1000 << true << "close" << 1 << 1 << 1 << false;
        QTest::newRow("+ nests another clip, Esc ends both")
            << "answers" << 1000 << true << "plus" << 1 << 1 << 1 << true;
        // The set-up goes on after the message and fails, and the window closes.
        QTest::newRow("the clip cannot be opened")
            << "answers" << 60 << false << "" << -1 << -1 << 1 << false;
        QTest::newRow("the desktop answers only after the clip")
            << "withholds" << 60 << true << "" << 0 << 1 << 1 << true;
        QTest::newRow("no screen saver service on the bus")
            << "none" << 60 << true << "" << 0 << 0 << 0 << true;
    }
    void keptAwakeWhilePlaying()
    {
        QFETCH(QString, service);
        QFETCH(int, frames);
        QFETCH(bool, opens);
        QFETCH(QString, during);
        QFETCH(int, heldWhilePlaying);
        QFETCH(int, inhibits);
        QFETCH(int, mostHeld);
        QFETCH(bool, windowStays);
        FakeScreenSaver fake;
        if (service != "none") {
            const QString problem = fake.Start();
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        if (service == "withholds")
            fake.replies = FakeScreenSaver::Replies::Withheld;
        m_media->defaultClip.frames = frames;
        m_media->defaultClip.opens = opens;
        ui::TfrmMain& form = Start("b.bin");

        ModalWatcher watcher;
        QStringList boxes;
        int heldAtOpenFailure = -1;
        int polls = 0;
        watcher.handler = [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // The hold goes as the box comes up; its withdrawal may take a moment to arrive.
            if (box && box->text() == OpenFailure && (fake.inhibits == 0 || fake.Held() > 0)
                && ++polls < 100)
                return;
            if (box && box->text() == OpenFailure)
                heldAtOpenFailure = fake.Held();
            if (box)
                boxes << box->text();
            QTest::keyClick(modal, Qt::Key_Escape);
        };
        QList<int> held;
        QObject moments; // what has not come by the end of the case never comes
        auto later = [&](int ms, std::function<void()> action) {
            QTimer::singleShot(ms, &moments, action);
        };
        later(100, [&] { held << fake.Held(); });
        later(250, [&] { held << fake.Held(); });
        if (during == "plus")
            later(150, [&] { QTest::keyClick(&form, '+'); });
        if (during == "esc" || during == "plus")
            later(350, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
        if (during == "close")
            later(350, [&] { form.close(); });

        QTest::keyClick(&form, '+');

        QVERIFY(!playback::IsPlaying);
        if (heldWhilePlaying >= 0)
            QCOMPARE(held, QList<int>({ heldWhilePlaying, heldWhilePlaying }));
        if (opens) {
            QCOMPARE(boxes, QStringList());
        } else {
            QVERIFY(!boxes.isEmpty());
            QCOMPARE(boxes.front(), OpenFailure);
            QCOMPARE(heldAtOpenFailure, 0);
        }
        if (during == "plus")
            QCOMPARE(Logged("open " + Clip("d.bin").toStdString()), 1);
        if (during.isEmpty() && opens)
            QCOMPARE(Logged("end"), 1); // played to its end
        if (service == "withholds") {
            QCOMPARE(fake.Withheld(), 1);
            fake.AnswerWithheld();
        }
        QTRY_COMPARE(fake.unInhibits, fake.inhibits);
        QCOMPARE(fake.Held(), 0);
        QCOMPARE(fake.strayUnInhibits, 0);
        QCOMPARE(fake.mostHeld, mostHeld);
        if (inhibits >= 0)
            QCOMPARE(fake.inhibits, inhibits);
        if (fake.inhibits > 0)
            QCOMPARE(fake.calls.front(), QStringLiteral("Inhibit(%1, Playing a clip)")
                                             .arg(qEnvironmentVariable("REELMOND_APP_ID")));
        QCOMPARE(form.isVisible(), windowStays);
    }

    // The hold itself, step by step against a desktop that answers only when told: H holds,
    // A answers the waiting Inhibit, R releases, D destroys the holder. Then the holder goes,
    // if still there.
    void holdAndRelease_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("heldAfterSteps");
        QTest::addColumn<int>("unInhibitsAfterSteps");
        QTest::newRow("held, then released twice") << "HARR" << 0 << 1;
        QTest::newRow("released before the answer") << "HRA" << 0 << 1;
        QTest::newRow("held again before the answer") << "HRHA" << 1 << 0;
        QTest::newRow("held twice") << "HHA" << 1 << 0;
        QTest::newRow("destroyed while held") << "HAD" << 0 << 1;
        QTest::newRow("destroyed before the answer") << "HDA" << 0 << 1;
        QTest::newRow("released without a hold") << "R" << 0 << 0;
    }
    void holdAndRelease()
    {
        QFETCH(QString, steps);
        QFETCH(int, heldAfterSteps);
        QFETCH(int, unInhibitsAfterSteps);
        FakeScreenSaver fake;
        const QString problem = fake.Start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        fake.replies = FakeScreenSaver::Replies::Withheld;
        auto awake = std::make_unique<platform::ScreenSaverInhibit>(QStringLiteral("test"));
        for (QChar step : steps) {
            if (step == 'H') {
                awake->Hold(QStringLiteral("a test"));
            } else if (step == 'R') {
                awake->Release();
            } else if (step == 'D') {
                awake.reset();
            } else if (step == 'A') {
                QTRY_COMPARE(fake.Withheld(), 1);
                fake.AnswerWithheld();
                QTest::qWait(100); // the answer arrives
            }
        }
        QTest::qWait(200); // for any late call
        QCOMPARE(fake.Held(), heldAfterSteps);
        QCOMPARE(fake.unInhibits, unInhibitsAfterSteps);
        QCOMPARE(fake.inhibits, steps.contains('H') ? 1 : 0);
        awake.reset();
        QTRY_COMPARE(fake.unInhibits, fake.inhibits);
        QCOMPARE(fake.Held(), 0);
        QCOMPARE(fake.strayUnInhibits, 0);
        QCOMPARE(fake.mostHeld, fake.inhibits);
    }

    // Without a session bus the clip plays as ever and nothing is said. The bus cannot be
    // taken away from a process that has one, so this runs in a copy of the test whose bus
    // address leads nowhere.
    void withoutASessionBus()
    {
        if (!qEnvironmentVariableIsSet(NoBusChild)) {
            QTemporaryDir nowhere;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               "unix:path=" + nowhere.filePath(QStringLiteral("no-bus")));
            environment.insert(QString::fromLatin1(NoBusChild), QStringLiteral("1"));
            QProcess copy;
            copy.setProcessEnvironment(environment);
            copy.setProcessChannelMode(QProcess::MergedChannels);
            copy.start(QCoreApplication::applicationFilePath(),
                       { QStringLiteral("withoutASessionBus") });
            QVERIFY(copy.waitForFinished(120000));
            const QString output = QString::fromLocal8Bit(copy.readAll());
            QVERIFY2(copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0,
                     qPrintable(output));
            QVERIFY2(output.contains(QLatin1String("PASS   : TestScreenAwake::withoutASessionBus()")),
                     qPrintable(output));
            QVERIFY2(!output.contains(QLatin1String("QWARN")), qPrintable(output)); // not a word
            return;
        }
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
        m_media->defaultClip.frames = 30;
        ui::TfrmMain& form = Start("b.bin");
        ModalWatcher watcher;
        QTest::keyClick(&form, '+');
        QCOMPARE(Logged("update " + Clip("c.bin").toStdString() + " 30"), 1);
        QCOMPARE(Logged("end"), 1);
        QCOMPARE(watcher.seen.count, 0);
        QVERIFY(!playback::IsPlaying);
        QVERIFY(form.isVisible());
    }
};

int main(int argc, char** argv)
{
    ui::Application application(argc, argv);
    platform::MediaRuntime media(argc, argv);
    TestScreenAwake test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenawake.moc"
