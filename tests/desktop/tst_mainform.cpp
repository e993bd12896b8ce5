// The real window under X with a fake media layer: start-up and shutdown, keys, the close
// protocol, the video area's message, the error box, and the start timer.
#include "Arguments.h"
#include "FakeMedia.h"
#include "ModalWatcher.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "playback/Nesting.h"
#include "playback/PlaybackFlags.h"
#include "ui/Application.h"
#include "ui/Guard.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/OutsideClose.h"
#include "ui/VideoArea.h"

#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

using testsupport::FakeMediaFactory;
using testsupport::ModalWatcher;

class TestMainForm : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_startDir;
    std::unique_ptr<FakeMediaFactory> m_media;
    std::unique_ptr<ui::TfrmMain> m_form;

    QString Clip(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // A window started with argv (after the program's name), created and shown.
    ui::TfrmMain& Start(const QStringList& argv)
    {
        m_form = std::make_unique<ui::TfrmMain>(testsupport::ArgumentsOf(argv), *m_media);
        m_form->FormCreate();
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form.get()))
            qWarning("window not exposed");
        return *m_form;
    }

    int Opened(const char* name) const
    {
        const std::string open = "open " + Clip(name).toStdString();
        return int(std::count(m_media->log.begin(), m_media->log.end(), open));
    }

    // A drop of these addresses onto the window, handed to its drop handler.
    static void Drop(ui::TfrmMain& form, const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        ui::Guard([&] { form.FormDrop(data); });
    }

    // A drag over the middle of the video area that ends there, delivered to the window as the
    // platform's drag and drop delivers it: enter, move, and the drop only when the move was
    // accepted. Returns whether the window took it.
    static bool DragAndDrop(ui::TfrmMain& form, const QMimeData& data)
    {
        QWindow* window = form.windowHandle();
        const QPoint over = form.TV->mapTo(&form, form.TV->rect().center());
        const Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction;
        QDragEnterEvent enter(over, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(over, offered, &data, Qt::LeftButton, Qt::NoModifier);
        if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction) {
            move.setDropAction(enter.dropAction());
            move.accept();
        } else {
            move.ignore();
        }
        QCoreApplication::sendEvent(window, &move);
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window, &leave);
            return false;
        }
        QDropEvent drop(over, offered, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }

    // The pointer as the X server moves it (XTest, through xdotool): what a hand does.
    static void Pointer(const QStringList& action)
    {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), action), 0);
    }

    // A drag carried by the window system from a window of this test to the middle of the
    // video area, where the button is let go: the drop reaches the form by the way a file
    // manager's does, its addresses as the raw bytes of a "text/uri-list". Returns the action
    // the drop ended with (IgnoreAction when the form refused it). The drag offers the actions
    // offered, preferring preferred, as a file manager's does.
    static Qt::DropAction DragThroughTheWindowSystem(
            ui::TfrmMain& form, const QByteArray& uriList,
            Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction,
            Qt::DropAction preferred = Qt::IgnoreAction)
    {
        QWidget source;
        source.setGeometry(40, 40, 100, 100);
        source.show();
        if (!QTest::qWaitForWindowExposed(&source))
            qWarning("drag source not exposed");
        const QPoint from = source.mapToGlobal(source.rect().center());
        const QPoint to = form.TV->mapToGlobal(form.TV->rect().center());
        const auto at = [](const QPoint& p) {
            return QStringList { QStringLiteral("mousemove"), QString::number(p.x()),
                                 QString::number(p.y()) };
        };
        Pointer(at(from));
        Pointer({ QStringLiteral("mousedown"), QStringLiteral("1") });
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), uriList);
        auto* drag = new QDrag(&source);
        drag->setMimeData(data);
        // The hand moves in steps once the drag has begun, then lets go over the video area.
        constexpr int Steps = 12;
        int step = 0;
        QTimer hand;
        QObject::connect(&hand, &QTimer::timeout, [&] {
            ++step;
            if (step <= Steps)
                Pointer(at(from + (to - from) * step / Steps));
            else if (step == Steps + 2)
                Pointer({ QStringLiteral("mouseup"), QStringLiteral("1") });
        });
        hand.start(40);
        return drag->exec(offered, preferred);
    }

    static void Later(int ms, std::function<void()> action)
    {
        QTimer::singleShot(ms, action);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char* name : { "a.bin", "b.bin", "c.bin", "d.bin", "e.bin" }) {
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
        QDir::setCurrent(m_startDir);
        m_media = std::make_unique<FakeMediaFactory>();
        m_media->defaultClip.frames = 5;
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

    // Exactly one argument opens the clip's folder; any other count opens nothing.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("argv");
        QTest::addColumn<int>("currentIndex");
        QTest::addColumn<bool>("timerArmed");
        QTest::addColumn<bool>("inClipFolder");
        QTest::newRow("none") << QStringList { } << 0 << false << false;
        QTest::newRow("one clip") << QStringList { "@/c.bin" } << 2 << true << true;
        QTest::newRow("two") << QStringList { "@/c.bin", "@/d.bin" } << 0 << false << false;
        QTest::newRow("an empty one") << QStringList { "" } << 0 << false << false;
        QTest::newRow("one clip, then an empty one") << QStringList { "@/d.bin", "" } << 3
                                                     << true << true;
        QTest::newRow("a clip that is not there") << QStringList { "@/zz.bin" } << -1 << false
                                                  << true;
        QTest::newRow("relative with a folder part, against the start folder")
            << QStringList { "~/e.bin" } << 4 << true << true;
    }
    void arguments()
    {
        QFETCH(QStringList, argv);
        QFETCH(int, currentIndex);
        QFETCH(bool, timerArmed);
        QFETCH(bool, inClipFolder);
        const QString relative = QDir(m_startDir).relativeFilePath(m_dir.path());
        for (QString& a : argv) {
            a.replace(QStringLiteral("@"), m_dir.path());
            a.replace(QStringLiteral("~"), relative);
        }
        ui::TfrmMain& form = Start(argv);
        QCOMPARE(QString::fromStdString(form.FStartDir), m_startDir);
        QCOMPARE(form.Position.FCurrentIndex, currentIndex);
        QCOMPARE(form.Timer1.isActive(), timerArmed);
        QCOMPARE(QDir::currentPath(), inClipFolder ? QDir(m_dir.path()).canonicalPath()
                                                   : m_startDir);
        if (inClipFolder)
            QCOMPARE(QString::fromStdString(form.dlgOpenMedia.FileName),
                     QDir::cleanPath(QDir(m_startDir).absoluteFilePath(argv.first())));
        else
            QVERIFY(form.dlgOpenMedia.FileName.empty());
        form.Timer1.stop();
    }

    void startDirectoryRestored()
    {
        ui::TfrmMain& form = Start({ Clip("b.bin") });
        QCOMPARE(QDir::currentPath(), QDir(m_dir.path()).canonicalPath());
        form.Timer1.stop();
        form.FormDestroy();
        QCOMPARE(QDir::currentPath(), m_startDir);
        QVERIFY(!platform::DirectDrawObject);
    }

    void restoreFailsWhenTheStartFolderIsGone()
    {
        QTemporaryDir gone;
        QDir::setCurrent(gone.path());
        ui::TfrmMain& form = Start({ Clip("b.bin") });
        form.Timer1.stop();
        QVERIFY(gone.remove());
        try {
            form.FormDestroy();
            QFAIL("no error");
        } catch (const platform::EInOutError& error) {
            QCOMPARE(error.ErrorCode(), 2);
            QCOMPARE(QString::fromStdString(platform::ErrorBoxText(error.Message())),
                     QStringLiteral("Datei nicht gefunden."));
        }
        QVERIFY(!platform::DirectDrawObject);
    }

    // The clip named on the command line starts from the timer's tick, not at once.
    void commandLineClipStartsHalfASecondLater()
    {
        QElapsedTimer clock;
        clock.start();
        ui::TfrmMain& form = Start({ Clip("c.bin") });
        QCOMPARE(Opened("c.bin"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Opened("c.bin"), 1, 3000);
        QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!form.Timer1.isActive());
        QCOMPARE(form.lName->text(), QStringLiteral("3 / 5 : c.bin"));
        QVERIFY(!form.LSize->text().isEmpty());
    }

    // The name line is one line: characters that would break it or show as nothing appear as
    // U+FFFD; the clip is still opened by its own bytes.
    void controlCharactersInTheNameLine_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        const QString mark(QChar::ReplacementCharacter);
        QTest::newRow("newline") << QByteArray("line\nbreak.bin") << "line" + mark + "break.bin";
        QTest::newRow("carriage return") << QByteArray("car\rriage.bin") << "car" + mark + "riage.bin";
        QTest::newRow("tab") << QByteArray("tab\tbed.bin") << "tab" + mark + "bed.bin";
        QTest::newRow("escape and delete") << QByteArray("esc\x1b\x7f.bin")
                                           << "esc" + mark + mark + ".bin";
        QTest::newRow("next line (C1)") << QByteArray("next\xc2\x85line.bin")
                                        << "next" + mark + "line.bin";
        QTest::newRow("line separator") << QByteArray("line\xe2\x80\xa8sep.bin")
                                        << "line" + mark + "sep.bin";
        QTest::newRow("paragraph separator") << QByteArray("para\xe2\x80\xa9sep.bin")
                                             << "para" + mark + "sep.bin";
        QTest::newRow("printable characters stay") << QByteArray("caf\xc3\xa9 & <b>.bin")
                                                   << QString::fromUtf8("caf\xc3\xa9 & <b>.bin");
    }
    void controlCharactersInTheNameLine()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(folder.path()) + '/' + name;
        {
            QFile file(QFile::decodeName(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        ui::TfrmMain& form = Start({ QFile::decodeName(path) });
        QTRY_COMPARE_WITH_TIMEOUT(form.lName->text(), "1 / 1 : " + shown, 3000);
        QCOMPARE(int(std::count(m_media->log.begin(), m_media->log.end(),
                                "open " + path.toStdString())),
                 1);
    }

    // The message box is wide enough for the window manager to show its whole caption. The
    // test bed's openbox draws captions in bold 8-point sans and needs 112 px beside them for
    // the window icon and three buttons: narrower, "[Reelmond]" becomes "[Re...nd]".
    void messageBoxShowsTheWholeCaption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("clip cannot be opened") << " No MPEG2-Codec ! ";
        QTest::newRow("version") << " Tesmari Reelmond v 1.2 ";
        QTest::newRow("one character") << "x";
    }
    void messageBoxShowsTheWholeCaption()
    {
        QFETCH(QString, text);
        QFont captionFont(QStringLiteral("Sans"), 8);
        captionFont.setBold(true);
        const int needed =
            QFontMetrics(captionFont).horizontalAdvance(QStringLiteral("[Reelmond]")) + 112;
        int width = 0;
        ModalWatcher watcher;
        watcher.handler = [&](QWidget* box) {
            width = box->width();
            QTest::keyClick(box, Qt::Key_Escape);
        };
        ui::ShowMessage(text.toStdString());
        QCOMPARE(watcher.seen.title, QStringLiteral("[Reelmond]"));
        QCOMPARE(watcher.seen.text, text);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 px, %2 needed").arg(width).arg(needed)));
    }

    // Keys while nothing plays.
    void keysWhenIdle_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("played");
        QTest::addColumn<bool>("closed");
        QTest::newRow("+ plays the next clip") << "+" << "d.bin" << false;
        QTest::newRow("- plays the previous clip") << "-" << "b.bin" << false;
        QTest::newRow("= does nothing") << "=" << "" << false;
        QTest::newRow("letters do nothing") << "abc" << "" << false;
        QTest::newRow("Esc closes") << "\x1b" << "" << true;
    }
    void keysWhenIdle()
    {
        QFETCH(QString, keys);
        QFETCH(QString, played);
        QFETCH(bool, closed);
        ui::TfrmMain& form = Start({ Clip("c.bin") });
        form.Timer1.stop();
        for (QChar key : keys)
            QTest::keyClick(&form, key.toLatin1());
        if (played.isEmpty())
            QVERIFY(m_media->log.empty());
        else
            QCOMPARE(Opened(played.toLatin1().constData()), 1);
        QCOMPARE(!form.isVisible(), closed);
    }

    void keypadPlusAndMinus()
    {
        ui::TfrmMain& form = Start({ Clip("c.bin") });
        form.Timer1.stop();
        QTest::keyClick(&form, Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(Opened("d.bin"), 1);
        QTest::keyClick(&form, Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(Opened("c.bin"), 1);
    }

    // Esc during a clip only stops it; the window stays. A second Esc closes it.
    void escWhilePlaying()
    {
        m_media->defaultClip.frames = 200;
        ui::TfrmMain& form = Start({ Clip("c.bin") });
        form.Timer1.stop();
        Later(100, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
        QTest::keyClick(&form, '+');
        QVERIFY(!playback::IsPlaying);
        QVERIFY(form.isVisible());
        QCOMPARE(int(std::count(m_media->log.begin(), m_media->log.end(), "end")), 0);
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }

    // Three "+" during a clip nest three playbacks; one Esc ends all four.
    void threeNextsThenEsc()
    {
        m_media->defaultClip.frames = 500;
        ui::TfrmMain& form = Start({ Clip("a.bin") });
        form.Timer1.stop();
        int deepest = 0;
        QTimer depth;
        QObject::connect(&depth, &QTimer::timeout,
                         [&] { deepest = std::max(deepest, playback::PlaybackDepth()); });
        depth.start(5);
        Later(100, [&] { QTest::keyClick(&form, '+'); });
        Later(200, [&] { QTest::keyClick(&form, '+'); });
        Later(300, [&] { QTest::keyClick(&form, '+'); });
        Later(450, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
        QTest::keyClick(&form, '+'); // b, then c, d, e nested inside
        QCOMPARE(deepest, 4);
        QCOMPARE(playback::PlaybackDepth(), 0);
        QCOMPARE(m_media->liveStreams, 0);
        QCOMPARE(Opened("e.bin"), 1);
        QCOMPARE(int(std::count(m_media->log.begin(), m_media->log.end(), "end")), 0);
        QVERIFY(form.isVisible());
        QCOMPARE(form.lName->text(), QStringLiteral("5 / 5 : e.bin"));
    }

    void quitWhilePlayingClosesAfterThePlayback()
    {
        m_media->defaultClip.frames = 200;
        ui::TfrmMain& form = Start({ Clip("c.bin") });
        form.Timer1.stop();
        bool visibleAfterQuit = false;
        Later(100, [&] {
            form.SpeedButton3->click();
            visibleAfterQuit = form.isVisible();
        });
        QTest::keyClick(&form, '+');
        QVERIFY(visibleAfterQuit); // refused while the clip played
        QVERIFY(!form.isVisible());
        QVERIFY(!playback::IsPlaying);
        QVERIFY(playback::ClosePending);
    }

    void closeFromOutsideWhilePlaying()
    {
        m_media->defaultClip.frames = 200;
        ui::TfrmMain& form = Start({ Clip("c.bin") });
        form.Timer1.stop();
        bool accepted = true;
        Later(100, [&] { accepted = form.close(); });
        QTest::keyClick(&form, '-');
        QVERIFY(!accepted);
        QVERIFY(!form.isVisible());
    }

    void clickOnTheVideoAreaShowsTheVersion()
    {
        ui::TfrmMain& form = Start({ });
        const QPoint before = form.pos();
        ModalWatcher watcher;
        QTest::mouseClick(form.TV, Qt::LeftButton, { }, QPoint(300, 200));
        QCOMPARE(watcher.seen.count, 1);
        QCOMPARE(watcher.seen.title, QStringLiteral("[Reelmond]"));
        QCOMPARE(watcher.seen.text, QStringLiteral(" Tesmari Reelmond v 1.2 "));
        QCOMPARE(watcher.seen.icon, QMessageBox::NoIcon);
        QCOMPARE(form.pos(), before);
        QVERIFY(form.isVisible());
    }

    void errorBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<QString>("text");
        QTest::newRow("file error gets a full stop") << "io" << 1 << "Datei nicht gefunden.";
        QTest::newRow("list index error ends in a parenthesis")
            << "index" << 1 << "Der Index der Liste überschreitet das Maximum (-1)";
        QTest::newRow("silent abort") << "abort" << 0 << "";
    }
    void errorBox()
    {
        QFETCH(QString, kind);
        QFETCH(int, boxes);
        QFETCH(QString, text);
        ModalWatcher watcher;
        ui::Guard([&] {
            if (kind == "io")
                throw platform::EInOutError(2);
            if (kind == "index")
                throw platform::ListIndexError(-1);
            throw platform::EAbort("");
        });
        QCOMPARE(watcher.seen.count, boxes);
        if (boxes) {
            QCOMPARE(watcher.seen.title, QStringLiteral("[Reelmond]"));
            QCOMPARE(watcher.seen.text, text);
            QCOMPARE(watcher.seen.icon, QMessageBox::Critical);
        }
    }

    // "-" before anything was chosen: entry 0 of the start folder's "*.bin" files; in a
    // folder without any, the list-index error.
    void previousBeforeAnythingWasChosen_data()
    {
        QTest::addColumn<bool>("clipsHere");
        QTest::newRow("clips in the start folder") << true;
        QTest::newRow("no clips in the start folder") << false;
    }
    void previousBeforeAnythingWasChosen()
    {
        QFETCH(bool, clipsHere);
        QTemporaryDir empty;
        QDir::setCurrent(clipsHere ? m_dir.path() : empty.path());
        ui::TfrmMain& form = Start({ });
        ModalWatcher watcher;
        QTest::keyClick(&form, '-');
        if (clipsHere) {
            QCOMPARE(Opened("a.bin"), 1);
            QCOMPARE(watcher.seen.count, 0);
        } else {
            QVERIFY(m_media->log.empty());
            QCOMPARE(watcher.seen.text,
                     QStringLiteral("Der Index der Liste überschreitet das Maximum (0)"));
        }
    }

    // The buttons and text lines of a playback are on the screen before its set-up.
    // A dropped local clip is opened as if chosen with Open: its folder is listed and it plays.
    void dropOpensTheClip()
    {
        ui::TfrmMain& form = Start({ });
        Drop(form, { QUrl::fromLocalFile(Clip("d.bin")) });
        QTRY_COMPARE(Opened("d.bin"), 1);
        QCOMPARE(form.Position.FCurrentIndex, 3);
        QCOMPARE(form.Position.FLastIndex, 4);
    }

    // While a clip plays, a drop stops it; the dropped clip plays once that playback has
    // ended, not nested inside it.
    void dropWhilePlaying()
    {
        m_media->defaultClip.frames = 300;
        ui::TfrmMain& form = Start({ Clip("a.bin") });
        form.Timer1.stop();
        int depthSeen = 0;
        Later(100, [&] {
            Drop(form, { QUrl::fromLocalFile(Clip("e.bin")) });
            Later(100, [&] { depthSeen = playback::IsPlaying ? 1 : 0; });
        });
        Later(1500, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
        form.PlayFile(0);
        QCOMPARE(Opened("a.bin"), 1);
        QCOMPARE(Opened("e.bin"), 1);
        QCOMPARE(form.Position.FCurrentIndex, 4);
        QCOMPARE(depthSeen, 1);
        QVERIFY(form.isVisible());
    }

    // The window's own drag handling, pointer over the video area: a drag that carries
    // addresses is taken; one local file then plays, anything else gets its message. A drag
    // without addresses is refused before the drop. Nothing changes unless a clip plays.
    void dragOntoTheWindow_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("played");
        QTest::newRow("one local clip") << QList<QUrl> { QUrl::fromLocalFile(Clip("d.bin")) }
                                        << true << "" << "d.bin";
        QTest::newRow("text without addresses") << QList<QUrl> { } << false << "" << "";
        QTest::newRow("two files")
            << QList<QUrl> { QUrl::fromLocalFile(Clip("a.bin")), QUrl::fromLocalFile(Clip("b.bin")) }
            << true << "Drop one clip file at a time." << "";
    }
    void dragOntoTheWindow()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, taken);
        QFETCH(QString, message);
        QFETCH(QString, played);
        ui::TfrmMain& form = Start({ Clip("c.bin") });
        form.Timer1.stop();
        ModalWatcher watcher;
        QMimeData data;
        data.setText(QStringLiteral("a.bin"));
        if (!urls.isEmpty())
            data.setUrls(urls);
        QCOMPARE(DragAndDrop(form, data), taken);
        // A drop taken is handled once the dragging program has its answer.
        if (!played.isEmpty()) {
            QTRY_COMPARE(Opened(played.toLatin1().constData()), 1);
            QTRY_VERIFY(!playback::IsPlaying);
            QCOMPARE(form.lName->text(), "4 / 5 : " + played);
        } else {
            if (!message.isEmpty())
                QTRY_COMPARE(watcher.seen.count, 1);
            QCoreApplication::processEvents();
            QVERIFY(m_media->log.empty());
            QCOMPARE(form.Position.FCurrentIndex, 2);
            QCOMPARE(QDir::currentPath(), m_dir.path());
        }
        QCOMPARE(watcher.seen.count, message.isEmpty() ? 0 : 1);
        QCOMPARE(watcher.seen.text, message);
    }

    // A termination signal while a box waits for the user: the box is answered as its OK would
    // be, what follows the answer runs (after the open failure the close is still pending,
    // and the window closes once the playback has finished), and the window closes. The
    // signal goes to this process; the test answers a box itself only when nothing else has
    // within 3 s.
    void signalAnswersTheBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("signal");
        QTest::newRow("no-codec message, SIGTERM") << "no-codec" << SIGTERM;
        QTest::newRow("error box, SIGHUP") << "error" << SIGHUP;
        QTest::newRow("version box, SIGINT") << "version" << SIGINT;
    }
    void signalAnswersTheBox()
    {
        QFETCH(QString, box);
        QFETCH(int, signal);
        m_media->clips[Clip("c.bin").toStdString()].opens = false;
        ui::TfrmMain& form = Start({ Clip("c.bin") });
        form.Timer1.stop();
        platform::TerminationSignals signals;
        ui::OutsideCloseRequests outside(form, signals);
        QStringList texts;
        bool answeredByTheTest = false;
        QElapsedTimer waiting;
        ModalWatcher watcher;
        watcher.handler = [&](QWidget* modal) {
            const QString text = static_cast<QMessageBox*>(modal)->text();
            if (texts.isEmpty() || texts.last() != text) {
                texts << text;
                waiting.start();
                if (texts.size() == 1)
                    ::raise(signal);
            } else if (waiting.elapsed() > 3000) {
                answeredByTheTest = true;
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        };
        if (box == "no-codec")
            ui::Guard([&] { form.PlayFile(2); });
        else if (box == "error")
            ui::Guard([] { throw platform::EInOutError(5); });
        else
            QTest::mouseClick(form.TV, Qt::LeftButton, { }, QPoint(300, 200));
        QTRY_VERIFY(!form.isVisible());
        QVERIFY(!answeredByTheTest);
        QCOMPARE(texts.value(0), box == "no-codec" ? QStringLiteral(" No MPEG2-Codec ! ")
                                 : box == "error"  ? QStringLiteral("Dateizugriff verweigert.")
                                                   : QStringLiteral(" Tesmari Reelmond v 1.2 "));
        QVERIFY(!playback::IsPlaying);
        if (box == "no-codec") {
            QVERIFY(playback::ClosePending);
            QCOMPARE(Opened("c.bin"), 1);
            // The set-up went on after the answer; its next step fails without a stream, and
            // that error box (too quick for the watcher to see) is answered as well.
            QVERIFY(std::find(m_media->log.begin(), m_media->log.end(), "prepare")
                    != m_media->log.end());
        }
    }

    // A clip dropped from a file manager is found by its name's own bytes: the address
    // escapes them, and they need not be UTF-8. The drag goes through the window system; the
    // clip with exactly those bytes plays, and the name line shows the name.
    void droppedNameBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("escaped");
        QTest::addColumn<QString>("shown");
        const QString mark(QChar::ReplacementCharacter);
        QTest::newRow("a byte that is not UTF-8") << QByteArray("bad\xff.bin")
                                                   << QByteArray("bad%FF.bin") << "bad" + mark + ".bin";
        QTest::newRow("Latin-1") << QByteArray("\xe9t\xe9.bin") << QByteArray("%E9t%E9.bin")
                                 << mark + "t" + mark + ".bin";
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.bin") << QByteArray("caf%C3%A9.bin")
                               << QString::fromUtf8("caf\xc3\xa9.bin");
        QTest::newRow("a blank and a percent sign") << QByteArray("50% off.bin")
                                                    << QByteArray("50%25%20off.bin")
                                                    << QStringLiteral("50% off.bin");
    }
    void droppedNameBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, escaped);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        const QByteArray directory = QFile::encodeName(folder.path());
        // Beside it, the name that decoding the escapes as UTF-8 would give.
        const QByteArray decoy = QUrl::fromPercentEncoding(escaped).toUtf8();
        // By their bytes: QFile and QDir take names as UTF-8.
        const auto removeClips = qScopeGuard([&] {
            for (const QByteArray& file : { name, decoy })
                std::filesystem::remove((directory + '/' + file).toStdString());
        });
        for (const QByteArray& file : { name, decoy }) {
            std::ofstream clip((directory + '/' + file).toStdString());
            QVERIFY(clip.good());
        }
        ui::TfrmMain& form = Start({ });
        ModalWatcher watcher;
        const QByteArray uri = "file://" + QUrl::toPercentEncoding(QFile::decodeName(directory), "/")
                               + '/' + escaped + "\r\n";
        QVERIFY(DragThroughTheWindowSystem(form, uri) != Qt::IgnoreAction);
        const std::string opened = "open " + (directory + '/' + name).toStdString();
        QTRY_COMPARE(int(std::count(m_media->log.begin(), m_media->log.end(), opened)), 1);
        QTRY_VERIFY(!playback::IsPlaying);
        QCOMPARE(watcher.seen.count, 0);
        const int entries = name == decoy ? 1 : 2;
        QCOMPARE(form.lName->text(),
                 QStringLiteral("%1 / %2 : ").arg(form.Position.FCurrentIndex + 1).arg(entries)
                     + shown);
    }

    // A dropped clip is taken as a copy, or as a link where no copy is offered, never as a
    // move: a file manager told that its file was moved may delete it. A drag that offers
    // nothing but a move is refused, and nothing plays.
    void dropIsNeverAMove_data()
    {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<int>("taken");
        const int copy = Qt::CopyAction;
        const int move = Qt::MoveAction;
        const int link = Qt::LinkAction;
        QTest::newRow("copy, move and link offered, move preferred")
            << (copy | move | link) << move << copy;
        QTest::newRow("copy, move and link offered, link preferred")
            << (copy | move | link) << link << copy;
        QTest::newRow("copy and move offered, move preferred") << (copy | move) << move << copy;
        QTest::newRow("move and link offered, move preferred") << (move | link) << move << link;
        QTest::newRow("only move offered") << move << move << int(Qt::IgnoreAction);
    }
    void dropIsNeverAMove()
    {
        QFETCH(int, offered);
        QFETCH(int, preferred);
        QFETCH(int, taken);
        ui::TfrmMain& form = Start({ });
        ModalWatcher watcher;
        const QByteArray uri = QUrl::fromLocalFile(Clip("d.bin")).toEncoded() + "\r\n";
        const Qt::DropAction action = DragThroughTheWindowSystem(
                form, uri, Qt::DropActions(offered), Qt::DropAction(preferred));
        QCOMPARE(int(action), taken);
        if (taken != Qt::IgnoreAction) {
            QTRY_COMPARE(Opened("d.bin"), 1);
            QTRY_VERIFY(!playback::IsPlaying);
        } else {
            QTest::qWait(200);
            QVERIFY(m_media->log.empty());
        }
        QCOMPARE(watcher.seen.count, 0);
    }

    // A folder, several files or a remote address: a message, and nothing changes.
    void refusedDrop_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("message");
        QTest::newRow("two files")
            << QList<QUrl> { QUrl::fromLocalFile(Clip("a.bin")), QUrl::fromLocalFile(Clip("b.bin")) }
            << QStringLiteral("Drop one clip file at a time.");
        QTest::newRow("a folder") << QList<QUrl> { QUrl::fromLocalFile(m_dir.path()) }
                                  << QStringLiteral("A folder cannot be played: drop a clip file.");
        QTest::newRow("a remote address")
            << QList<QUrl> { QUrl(QStringLiteral("https://example.org/a.bin")) }
            << QStringLiteral("Only clip files on this computer can be played: "
                              "https://example.org/a.bin");
    }
    void refusedDrop()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, message);
        ui::TfrmMain& form = Start({ Clip("c.bin") });
        form.Timer1.stop();
        ModalWatcher watcher;
        Drop(form, urls);
        QTRY_COMPARE(watcher.seen.count, 1);
        QCOMPARE(watcher.seen.text, message);
        QCOMPARE(watcher.seen.icon, QMessageBox::NoIcon);
        QVERIFY(m_media->log.empty());
        QCOMPARE(form.Position.FCurrentIndex, 2);
        QCOMPARE(QDir::currentPath(), m_dir.path());
    }

    void stepButtonsOnScreen()
    {
        ui::TfrmMain& form = Start({ Clip("b.bin") });
        form.Timer1.stop();
        QImage shot;
        m_media->defaultClip.frames = 20;
        Later(100, [&] {
            const QPoint corner = form.SpeedButton1->mapToGlobal(QPoint(0, 0));
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, corner.x(), corner.y(), 30 + 33 + 30, 30)
                       .toImage();
        });
        QTest::keyClick(&form, '+'); // c: both neighbours exist
        QVERIFY(form.SpeedButton1->isVisible() && form.SpeedButton2->isVisible());
        QVERIFY(!shot.isNull());
        // The glyph faces are light grey; the strip is RGB(26, 26, 26).
        const QRgb previousFace = shot.pixel(15, 6);
        const QRgb nextFace = shot.pixel(33 + 15, 6);
        QVERIFY2(qGray(previousFace) > 80, qPrintable(QString::number(previousFace, 16)));
        QVERIFY2(qGray(nextFace) > 80, qPrintable(QString::number(nextFace, 16)));
    }
};

int main(int argc, char** argv)
{
    ui::Application application(argc, argv);
    platform::MediaRuntime media(argc, argv);
    TestMainForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainform.moc"
