// The viewer as a user meets it: the real window under X, real GStreamer decoding of
// generated clips, and the PulseAudio null sink to hear what plays. Checks happen while a
// clip plays (from timers, since the playback loop runs the events) and after it.
#include "tests/support/ClipMaker.h"
#include "tests/support/DialogInput.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/ToneProbe.h"

#include "platform/GstMediaStream.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "playback/Nesting.h"
#include "playback/PlaybackFlags.h"
#include "ui/Application.h"
#include "ui/Guard.h"
#include "ui/MainForm.h"
#include "ui/VideoArea.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

using testsupport::ModalWatcher;

namespace {

struct ClipSpec {
    const char* name;
    const char* colour;
    int tone;
    QSize size;
};
// Distinct colours and tones; sizes other than the video area's, to show the stretch.
const ClipSpec clips[] = {
    { "a.bin", "#c03020", 330, { 320, 240 } }, { "b.bin", "#20a040", 440, { 320, 240 } },
    { "c.bin", "#2040c0", 587, { 720, 576 } }, { "d.bin", "#c0c020", 784, { 320, 240 } },
    { "e.bin", "#a020a0", 988, { 1280, 720 } },
};
constexpr double ClipSeconds = 2.0;

const ClipSpec& Spec(const QString& name)
{
    for (const ClipSpec& spec : clips)
        if (name == QLatin1String(spec.name))
            return spec;
    qFatal("no such clip");
}

// Counts the playbacks that got as far as making their stream.
class CountingFactory : public platform::MediaStreamFactory {
public:
    explicit CountingFactory(platform::MediaStreamFactory& media) : m_media(media) { }
    std::unique_ptr<platform::MediaStream> Create() override
    {
        ++plays;
        return m_media.Create();
    }
    int plays = 0;

private:
    platform::MediaStreamFactory& m_media;
};

// The window over a counting media factory (a base, so that it is made first).
class Viewer : public CountingFactory, public ui::TfrmMain {
public:
    Viewer(std::vector<std::string> arguments, platform::MediaStreamFactory& media)
        : CountingFactory(media), TfrmMain(std::move(arguments), *this)
    {
    }
};

// What the screen and the loudspeaker showed at one moment.
struct Moment {
    bool taken = false;
    bool uniform = false; // the whole video area has one colour
    QColor colour;
    QString nameLine;
    bool previousShown = false;
    bool nextShown = false;
    int64_t sound = 0; // recorder position
};

bool Near(QColor a, QColor b)
{
    constexpr int tolerance = 24; // MPEG-2 and the colour conversion round a little
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The open dialog, when it is the modal widget.
QWidget* AsOpenDialog(QWidget* modal)
{
    return modal->objectName() == QLatin1String("dlgOpenMedia") ? modal : nullptr;
}

} // namespace

class TestViewer : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_startDir;
    QString m_skip;
    std::unique_ptr<platform::MediaStreamFactory> m_media;
    std::unique_ptr<testsupport::ToneRecorder> m_recorder;
    std::unique_ptr<Viewer> m_form;

    QString Clip(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    Viewer& Start(const QString& clip, bool startTimer = false)
    {
        std::vector<std::string> arguments;
        if (!clip.isEmpty())
            arguments.push_back(QFile::encodeName(clip).toStdString());
        return StartWith(arguments, startTimer);
    }

    // Arguments as bytes, for names that are not UTF-8.
    Viewer& StartWith(const std::vector<std::string>& arguments, bool startTimer = false)
    {
        m_form = std::make_unique<Viewer>(arguments, *m_media);
        m_form->FormCreate();
        if (!startTimer)
            m_form->Timer1.stop();
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form.get()))
            qWarning("window not exposed");
        return *m_form;
    }

    QImage GrabVideoArea() const
    {
        const QPoint corner = m_form->TV->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, corner.x(), corner.y(), m_form->TV->width(), m_form->TV->height())
            .toImage();
    }

    Moment Take() const
    {
        Moment moment;
        moment.taken = true;
        const QImage shot = GrabVideoArea();
        moment.colour = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        moment.uniform = !shot.isNull();
        for (int y : { 1, 120, 240, 360, shot.height() - 2 })
            for (int x : { 1, 176, 352, 528, shot.width() - 2 })
                moment.uniform = moment.uniform && Near(shot.pixelColor(x, y), moment.colour);
        moment.nameLine = m_form->lName->text();
        moment.previousShown = m_form->SpeedButton1->isVisible();
        moment.nextShown = m_form->SpeedButton2->isVisible();
        moment.sound = m_recorder ? m_recorder->Position() : 0;
        return moment;
    }

    void TakeLater(int ms, Moment& moment)
    {
        QTimer::singleShot(ms, m_form.get(), [this, &moment] { moment = Take(); });
    }

    // The sound of the 300 ms before a moment.
    testsupport::Samples SoundBefore(const Moment& moment) const
    {
        constexpr int64_t window = testsupport::ToneRecorder::SampleRate * 3 / 10;
        return m_recorder->Read(moment.sound - window, moment.sound);
    }

    // The clip's tone is in sound and every other clip's tone stays far below it.
    void VerifyOnlyTone(const testsupport::Samples& sound, const ClipSpec& spec)
    {
        QVERIFY2(testsupport::HasTone(sound, spec.tone), qPrintable(QStringLiteral(
                     "no %1 Hz tone; level %2").arg(spec.tone).arg(testsupport::Level(sound))));
        const double power = testsupport::TonePower(sound, spec.tone);
        for (const ClipSpec& other : clips)
            if (other.tone != spec.tone)
                QVERIFY2(testsupport::TonePower(sound, other.tone) * 100 < power,
                         qPrintable(QStringLiteral("%1 Hz heard too").arg(other.tone)));
    }

    void VerifyPicture(const Moment& moment, const ClipSpec& spec)
    {
        QVERIFY2(moment.taken, "the moment was never taken");
        QVERIFY2(moment.uniform, "the picture does not fill the video area");
        QVERIFY2(Near(moment.colour, QColor(QString::fromLatin1(spec.colour))),
                 qPrintable(moment.colour.name() + " instead of " + spec.colour));
    }

    // The clip's picture at the moment, and its tone alone in the 300 ms before it.
    void VerifyPlaying(const Moment& moment, const char* clip)
    {
        const ClipSpec& spec = Spec(QString::fromLatin1(clip));
        VerifyPicture(moment, spec);
        VerifyOnlyTone(SoundBefore(moment), spec);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_skip = testsupport::ClipMakerMissing();
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QVERIFY(m_dir.isValid());
        for (const ClipSpec& spec : clips) {
            testsupport::ClipOptions options;
            options.size = spec.size;
            options.seconds = ClipSeconds;
            options.colour = QString::fromLatin1(spec.colour);
            options.toneHz = spec.tone;
            QVERIFY(!testsupport::MakeClip(Clip(spec.name), options).isEmpty());
        }
        m_startDir = QDir::currentPath();
        m_media = platform::CreateGstMediaStreamFactory();
        m_recorder = std::make_unique<testsupport::ToneRecorder>();
        const QString problem = m_recorder->Start();
        if (!problem.isEmpty())
            QSKIP(qPrintable(problem));
    }

    void init()
    {
        playback::StopRequested = false;
        playback::IsPlaying = false;
        playback::ClosePending = false;
    }

    void cleanup()
    {
        m_form.reset();
        platform::DirectDrawObject.reset();
        QDir::setCurrent(m_startDir);
    }

    // Started with a clip of a five-clip folder: it starts half a second after the window
    // appears, fills the video area with its colour, plays its tone, and its last frame
    // stays when it has ended.
    void commandLineClipPlays()
    {
        Viewer& form = Start(Clip("c.bin"), true);
        const Moment atStart = Take();
        const int64_t soundFrom = m_recorder->Position();
        Moment playing;
        QTimer::singleShot(1400, &form, [&] { playing = Take(); });
        QTRY_VERIFY_WITH_TIMEOUT(form.plays == 1 && !playback::IsPlaying, 10000);

        QVERIFY2(!Near(atStart.colour, QColor(QString::fromLatin1(Spec("c.bin").colour))),
                 "the clip was on the screen at once");
        // The sound server may take a while to open the first stream: listen to all of it.
        VerifyPicture(playing, Spec("c.bin"));
        VerifyOnlyTone(m_recorder->Read(soundFrom), Spec("c.bin"));
        QCOMPARE(playing.nameLine, QStringLiteral("3 / 5 : c.bin"));
        QVERIFY(playing.previousShown && playing.nextShown);
        QVERIFY(!form.LSize->text().isEmpty());

        QTest::qWait(300);
        const Moment after = Take();
        QVERIFY2(after.uniform && Near(after.colour, playing.colour), "the last frame went");
        QVERIFY(testsupport::IsSilent(SoundBefore(after)));
        QVERIFY(form.isVisible());
    }

    // "+" and "-" and the buttons move through the folder and replay at its ends; the
    // buttons hide at the ends.
    void stepping_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("played");
        QTest::addColumn<QString>("nameLine");
        QTest::addColumn<bool>("previousShown");
        QTest::addColumn<bool>("nextShown");
        QTest::newRow("+ in the middle") << "c.bin" << "+" << "d.bin" << "4 / 5 : d.bin" << true
                                         << true;
        QTest::newRow("- in the middle") << "c.bin" << "-" << "b.bin" << "2 / 5 : b.bin" << true
                                         << true;
        QTest::newRow("Next button to the last") << "d.bin" << "next" << "e.bin"
                                                 << "5 / 5 : e.bin" << true << false;
        QTest::newRow("Previous button to the first") << "b.bin" << "previous" << "a.bin"
                                                      << "1 / 5 : a.bin" << false << true;
        QTest::newRow("+ at the last replays it") << "e.bin" << "+" << "e.bin" << "5 / 5 : e.bin"
                                                  << true << false;
        QTest::newRow("- at the first replays it") << "a.bin" << "-" << "a.bin"
                                                   << "1 / 5 : a.bin" << false << true;
    }
    void stepping()
    {
        QFETCH(QString, from);
        QFETCH(QString, command);
        QFETCH(QString, played);
        QFETCH(QString, nameLine);
        QFETCH(bool, previousShown);
        QFETCH(bool, nextShown);
        Viewer& form = Start(Clip(from.toLatin1().constData()));
        Moment playing;
        TakeLater(900, playing);
        if (command == "next")
            form.SpeedButton2->click();
        else if (command == "previous")
            form.SpeedButton1->click();
        else
            QTest::keyClick(&form, command.at(0).toLatin1());
        QCOMPARE(form.plays, 1);
        VerifyPlaying(playing, played.toLatin1().constData());
        QCOMPARE(playing.nameLine, nameLine);
        QCOMPARE(playing.previousShown, previousShown);
        QCOMPARE(playing.nextShown, nextShown);
    }

    // Three "+" in quick succession during a clip, then one Esc: every level ends and the
    // sound stops; only the innermost clip is heard meanwhile. A second Esc closes.
    void threeNextsThenEsc()
    {
        Viewer& form = Start(Clip("a.bin"));
        int deepest = 0;
        QTimer depth;
        connect(&depth, &QTimer::timeout,
                [&] { deepest = std::max(deepest, playback::PlaybackDepth()); });
        depth.start(10);
        Moment innermost;
        QTimer::singleShot(300, &form, [&] { QTest::keyClick(&form, '+'); });
        QTimer::singleShot(450, &form, [&] { QTest::keyClick(&form, '+'); });
        QTimer::singleShot(600, &form, [&] { QTest::keyClick(&form, '+'); });
        TakeLater(1300, innermost);
        QTimer::singleShot(1500, &form, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
        QTest::keyClick(&form, '+'); // b; c, d and e nested inside
        QCOMPARE(form.plays, 4);
        QCOMPARE(deepest, 4);
        QCOMPARE(playback::PlaybackDepth(), 0);
        VerifyPlaying(innermost, "e.bin");
        QTest::qWait(400);
        const Moment after = Take();
        QVERIFY(testsupport::IsSilent(SoundBefore(after)));
        QVERIFY(form.isVisible());
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }

    // Open during a clip only stops it; the next Open shows the dialog, and a typed path
    // plays that clip once, at once.
    void openDuringAClipThenOpenAClip()
    {
        Viewer& form = Start(Clip("a.bin"));
        ModalWatcher watcher;
        QString title;
        watcher.handler = [&](QWidget* modal) {
            QWidget* dialog = AsOpenDialog(modal);
            if (!dialog) {
                QTest::keyClick(modal, Qt::Key_Escape);
                return;
            }
            title = dialog->windowTitle();
            testsupport::TypeIntoOpenDialog(dialog, Clip("d.bin"));
        };
        QTimer::singleShot(600, &form, [&] { form.SpeedButton4->click(); });
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(&form, '+');
        QVERIFY2(clock.elapsed() < 1500, "Open did not stop the clip");
        QVERIFY(title.isEmpty());

        Moment playing;
        TakeLater(900, playing);
        form.SpeedButton4->click();
        QCOMPARE(title, QStringLiteral("Select... "));
        VerifyPlaying(playing, "d.bin");
        QCOMPARE(playing.nameLine, QStringLiteral("4 / 5 : d.bin"));
        QTest::qWait(800); // a second start would come from the timer by now
        QCOMPARE(form.plays, 2);
        QVERIFY(!form.Timer1.isActive());
    }

    void openCancelledOrNotThere_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("error");
        QTest::newRow("cancel changes nothing") << true << "";
        QTest::newRow("a typed name that is not there")
            << false << "Der Index der Liste überschreitet das Maximum (-1)";
    }
    void openCancelledOrNotThere()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, error);
        Viewer& form = Start(Clip("b.bin"));
        ModalWatcher watcher;
        QStringList boxes;
        watcher.handler = [&](QWidget* modal) {
            if (QWidget* dialog = AsOpenDialog(modal)) {
                if (cancel)
                    QTest::keyClick(dialog, Qt::Key_Escape);
                else
                    testsupport::TypeIntoOpenDialog(dialog, Clip("zz.bin"));
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                boxes << box->text();
            QTest::keyClick(modal, Qt::Key_Escape);
        };
        form.SpeedButton4->click();
        QCOMPARE(form.plays, 0); // a name not in the list fails before its stream is made
        QCOMPARE(boxes, error.isEmpty() ? QStringList { } : QStringList { error });
        QVERIFY(form.lName->text().isEmpty());
        QVERIFY(form.isVisible());
        QCOMPARE(form.Position.FCurrentIndex, cancel ? 1 : -1);
    }

    // A clip started by its full path in a folder whose name is not UTF-8: the open dialog
    // shows that path (a placeholder for the byte), and confirmed as it is, it plays the clip.
    void openThePrefilledPathOfAFolderThatIsNotUtf8()
    {
        QTemporaryDir outer;
        const std::string folder =
            QFile::encodeName(QFileInfo(outer.path()).canonicalFilePath()).toStdString()
            + "/\xe9" "dir";
        QVERIFY(std::filesystem::create_directory(folder));
        const std::string clip = folder + "/b.bin";
        QVERIFY(std::filesystem::copy_file(QFile::encodeName(Clip("b.bin")).toStdString(), clip));
        Viewer& form = StartWith({ clip });
        ModalWatcher watcher;
        QString shown;
        QStringList boxes;
        watcher.handler = [&](QWidget* modal) {
            if (QWidget* dialog = AsOpenDialog(modal)) {
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                shown = edit->text();
                QTest::keyClick(edit, Qt::Key_Return);
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                boxes << box->text();
            QTest::keyClick(modal, Qt::Key_Escape);
        };
        Moment playing;
        TakeLater(900, playing);
        form.SpeedButton4->click();
        QCOMPARE(shown, QFileInfo(outer.path()).canonicalFilePath() + "/\uFFFDdir/b.bin");
        QCOMPARE(boxes, QStringList { });
        QCOMPARE(QByteArray::fromStdString(form.dlgOpenMedia.FileName),
                 QByteArray::fromStdString(clip));
        VerifyPlaying(playing, "b.bin");
        QCOMPARE(playing.nameLine, QStringLiteral("1 / 1 : b.bin"));
    }

    // Files that cannot play: one the decoders cannot open ("No MPEG2-Codec", then the
    // failing step's error, then the window closes), and one that vanished after the folder
    // was read (the date error, nothing plays).
    void filesThatCannotPlay()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(Clip("a.bin"), folder.filePath("1 good.bin")));
        QFile garbage(folder.filePath("2 garbage.bin"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(200000, 'x'));
        garbage.close();
        QVERIFY(QFile::copy(Clip("b.bin"), folder.filePath("3 gone.bin")));

        ModalWatcher watcher;
        QList<std::pair<QString, QMessageBox::Icon>> boxes;
        watcher.handler = [&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                boxes << std::pair { box->text(), box->icon() };
            QTest::keyClick(modal, Qt::Key_Escape);
        };

        Viewer& vanished = Start(folder.filePath("3 gone.bin"));
        QVERIFY(QFile::remove(folder.filePath("3 gone.bin")));
        ui::Guard([&] { vanished.Timer1Timer(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].first, QStringLiteral("Ungültiges Argument für Datumskodierung."));
        QCOMPARE(boxes[0].second, QMessageBox::Critical);
        QCOMPARE(vanished.lName->text(), QStringLiteral("3 / 3 : 3 gone.bin"));
        QVERIFY(vanished.LSize->text().isEmpty());
        QVERIFY(!playback::IsPlaying);
        QVERIFY(vanished.isVisible());

        boxes.clear();
        Viewer& form = Start(folder.filePath("1 good.bin"));
        QTest::keyClick(&form, '+');
        QVERIFY(boxes.size() >= 1);
        QCOMPARE(boxes[0].first, QStringLiteral(" No MPEG2-Codec ! "));
        QCOMPARE(boxes[0].second, QMessageBox::NoIcon);
        for (int i = 1; i < boxes.size(); ++i)
            QCOMPARE(boxes[i].second, QMessageBox::Critical);
        QVERIFY(!form.isVisible());
    }

    // When the device could not be made at start-up, a playback reports an error and
    // finishes like any failed set-up.
    void playbackWithoutTheDevice()
    {
        Viewer& form = Start(Clip("b.bin"));
        platform::DirectDrawObject.reset();
        ModalWatcher watcher;
        QTest::keyClick(&form, '+');
        QCOMPARE(watcher.seen.count, 1);
        QCOMPARE(watcher.seen.icon, QMessageBox::Critical);
        QVERIFY(!watcher.seen.text.isEmpty());
        QVERIFY(!playback::IsPlaying);
        QCOMPARE(playback::PlaybackDepth(), 0);
        QCOMPARE(form.lName->text(), QStringLiteral("3 / 5 : c.bin"));
        QVERIFY(form.isVisible());
    }

    // Without an audio output the clip plays silently and nothing is said about it.
    void noAudioOutputPlaysSilently()
    {
        testsupport::EnvironmentOverride noServer("PULSE_SERVER",
                                                  "unix:/nonexistent/pulse-socket");
        Viewer& form = Start(Clip("c.bin"));
        ModalWatcher watcher;
        Moment playing;
        TakeLater(900, playing);
        QTest::keyClick(&form, '+');
        QCOMPARE(watcher.seen.count, 0);
        QVERIFY(playing.uniform);
        QVERIFY(Near(playing.colour, QColor(QString::fromLatin1(Spec("d.bin").colour))));
        QVERIFY(testsupport::IsSilent(SoundBefore(playing)));
    }
};

int main(int argc, char** argv)
{
    ui::Application application(argc, argv);
    platform::MediaRuntime media(argc, argv);
    TestViewer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer.moc"
