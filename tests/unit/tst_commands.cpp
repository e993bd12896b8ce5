// The navigation commands with the real playback over a fake media layer: index rules, the
// Open path, the start timer's tick, a dropped clip, stepping past the nesting bound, and the
// neighbours' first pictures prepared ahead of a step.
#include "FakeMedia.h"
#include "FakeView.h"
#include "ScratchFolder.h"

#include "navigation/Commands.h"
#include "navigation/FileList.h"
#include "platform/Errors.h"
#include "playback/Nesting.h"
#include "playback/PlaybackFlags.h"
#include "playback/PreparedPictures.h"

#include <QFile>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>


namespace {

class FakeTimer : public navigation::StartTimer {
public:
    void Arm() override { armed = true; }
    void Disarm() override { armed = false; }
    bool armed = false;
};

class FakeDialog : public navigation::ClipChooser {
public:
    std::optional<std::string> ChooseClip() override
    {
        ++shown;
        if (onShow)
            onShow();
        return answer;
    }
    std::optional<std::string> answer; // nothing: the user cancels
    int shown = 0;
    std::function<void()> onShow;
};

// The commands over a folder of clips named clip00.bin, clip01.bin, ...
struct Bench {
    testsupport::ScratchFolder folder;
    testsupport::FakeView view;
    testsupport::FakeMediaFactory media;
    testsupport::FakePictureMaker pictures { media };
    std::unique_ptr<playback::PreparedPictures> prepared;
    FakeTimer timer;
    FakeDialog dialog;
    navigation::FolderPosition position;
    std::unique_ptr<navigation::FileList> list;
    std::unique_ptr<navigation::Commands> commands;

    // preparing: with the neighbours' first pictures made ahead; each clip then has a colour
    // of its own, and every paint is logged as "paint <clip>".
    bool Make(int clips, bool preparing = false, int frames = 3)
    {
        if (!folder.Open())
            return false;
        for (int i = 0; i < clips; ++i) {
            QFile file(QString::fromStdString(Path(i)));
            if (!file.open(QIODevice::WriteOnly) || file.write("mpeg") != 4)
                return false;
            testsupport::FakeClip clip;
            clip.frames = frames;
            clip.colour = Colour(i);
            media.clips[Path(i)] = clip;
        }
        media.defaultClip.frames = frames;
        list = std::make_unique<navigation::FileList>(folder.dir);
        if (preparing) {
            prepared = std::make_unique<playback::PreparedPictures>(pictures);
            view.onPaint = [this](const QImage& frame) {
                media.log.push_back("paint " + std::to_string(ClipOf(frame)));
            };
        }
        commands = std::make_unique<navigation::Commands>(view, media, *list, position, timer,
                                                          dialog, prepared.get());
        return true;
    }
    ~Bench() { folder.Close(); }

    static std::string Name(int i)
    {
        return std::string("clip") + char('0' + i / 10) + char('0' + i % 10) + ".bin";
    }
    std::string Path(int i) const { return folder.dir + "/" + Name(i); }
    static QColor Colour(int i) { return QColor::fromHsv(i * 29 % 360, 255, 80 + i * 7); }
    // The clip whose colour frame shows; -1 for none.
    static int ClipOf(const QImage& frame)
    {
        for (int i = 0; i < 24 && !frame.isNull(); ++i)
            if (frame.pixel(frame.width() / 2, frame.height() / 2) == Colour(i).rgb())
                return i;
        return -1;
    }
    // The log's opens, preparations and paints, each as "<what> <clip>", in order.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const std::string& line : media.log) {
            if (line.rfind("paint ", 0) == 0)
                events.push_back(line);
            for (const char* what : { "open ", "prepare " })
                if (line.rfind(what, 0) == 0)
                    events.push_back(what + std::to_string(std::stoi(line.substr(line.size() - 6, 2))));
        }
        return events;
    }
    // The clips opened, in order, as indexes.
    std::vector<int> Opened() const
    {
        std::vector<int> opened;
        for (const std::string& line : media.log)
            if (line.rfind("open ", 0) == 0)
                opened.push_back(std::stoi(line.substr(line.size() - 6, 2)));
        return opened;
    }
};

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        playback::StopRequested = false;
        playback::IsPlaying = false;
        playback::ClosePending = false;
    }

    void stepRules_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("played"); // -1: the list index error, nothing opened
        QTest::newRow("next in the middle") << "next" << 1 << 4 << 2;
        QTest::newRow("next at the last entry replays it") << "next" << 4 << 4 << 4;
        QTest::newRow("next from -1 plays the first") << "next" << -1 << 4 << 0;
        QTest::newRow("next in an empty list") << "next" << -1 << -1 << -1;
        QTest::newRow("next with one entry") << "next" << 0 << 0 << 0;
        QTest::newRow("previous in the middle") << "previous" << 3 << 4 << 2;
        QTest::newRow("previous at the first entry replays it") << "previous" << 0 << 4 << 0;
        QTest::newRow("previous at -1 stays -1") << "previous" << -1 << 4 << -1;
        QTest::newRow("timer tick plays the current clip") << "timer" << 2 << 4 << 2;
        QTest::newRow("timer tick at the last entry") << "timer" << 4 << 4 << 4;
        QTest::newRow("timer tick at the first entry") << "timer" << 0 << 4 << 0;
    }
    void stepRules()
    {
        QFETCH(QString, command);
        QFETCH(int, current);
        QFETCH(int, last);
        QFETCH(int, played);
        Bench bench;
        QVERIFY(bench.Make(last + 1));
        bench.position = { current, last };
        bench.timer.armed = true;
        bool listError = false;
        try {
            if (command == "next")
                bench.commands->SpeedButton2Click();
            else if (command == "previous")
                bench.commands->SpeedButton1Click();
            else
                bench.commands->Timer1Timer();
        } catch (const platform::EStringListError&) {
            listError = true;
        }

        QVERIFY(playback::StopRequested);
        QCOMPARE(bench.position.FCurrentIndex, played);
        QCOMPARE(bench.list->ItemIndex, played);
        QCOMPARE(listError, played < 0);
        QCOMPARE(bench.Opened(), played < 0 ? std::vector<int> { } : std::vector<int> { played });
        if (command == "timer")
            QVERIFY(!bench.timer.armed);
    }

    void openWhilePlayingOnlyStops()
    {
        Bench bench;
        QVERIFY(bench.Make(3));
        bench.dialog.answer = bench.Path(1);
        playback::IsPlaying = true;
        bench.commands->OpenandPlayFile1Click();
        QVERIFY(playback::StopRequested);
        QCOMPARE(bench.dialog.shown, 0);
        QVERIFY(bench.media.log.empty());
    }

    // Cancelled: nothing but the stop request, and the start timer stays disarmed, so a
    // command-line clip cannot start behind the dialog.
    void openCancelledChangesNothingButTheStop()
    {
        Bench bench;
        QVERIFY(bench.Make(5));
        bench.position = { 3, 4 };
        bench.timer.armed = true;
        bool armedWhileShown = true;
        bench.dialog.onShow = [&] { armedWhileShown = bench.timer.armed; };
        bench.commands->OpenandPlayFile1Click();
        QCOMPARE(bench.dialog.shown, 1);
        QVERIFY(!armedWhileShown);
        QVERIFY(playback::StopRequested);
        QVERIFY(bench.media.log.empty());
        QCOMPARE(bench.position.FCurrentIndex, 3);
    }

    // A chosen clip plays once, at once; the start timer that the folder list armed is
    // disarmed so that the clip does not start again half a second later.
    void openPlaysTheChosenClipOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("found");
        QTest::newRow("found at 2") << "clip02.bin" << 2;
        QTest::newRow("not in the list") << "none.bin" << -1;
    }
    void openPlaysTheChosenClipOnce()
    {
        QFETCH(QString, name);
        QFETCH(int, found);
        Bench bench;
        QVERIFY(bench.Make(5));
        bench.dialog.answer = bench.folder.dir + "/" + name.toStdString();
        bool listError = false;
        try {
            bench.commands->OpenandPlayFile1Click();
        } catch (const platform::EStringListError&) {
            listError = true;
        }
        QCOMPARE(listError, found < 0);
        QCOMPARE(bench.position.FCurrentIndex, found);
        QCOMPARE(bench.Opened(), found < 0 ? std::vector<int> { } : std::vector<int> { found });
        QVERIFY(!bench.timer.armed);
    }

    // Every step takes effect, however many come while clips play: "+" pressed in each new
    // clip's first frame walks through the whole folder and back, past the nesting bound, and
    // the depth of nested playbacks never exceeds it.
    void everyStepTakesEffectPastTheNestingBound()
    {
        const int clips = 3 * playback::MaxNestedPlaybacks;
        Bench bench;
        QVERIFY(bench.Make(clips));
        bench.position = { 0, clips - 1 };
        bench.media.defaultClip.frames = 4;
        std::vector<int> expected { 0 };
        int presses = 0, deepest = 0;
        bool pressNow = false;
        bench.view.onClipStarted = [&] {
            deepest = std::max(deepest, playback::PlaybackDepth());
            pressNow = true;
        };
        bench.view.onProcessEvents = [&](int) {
            if (!pressNow || presses == 2 * (clips - 1))
                return;
            pressNow = false;
            if (presses++ < clips - 1) {
                expected.push_back(presses);
                bench.commands->SpeedButton2Click();
            } else {
                expected.push_back(2 * (clips - 1) - presses);
                bench.commands->SpeedButton1Click();
            }
        };
        bench.commands->PlayFile(0);

        QCOMPARE(bench.Opened(), expected);
        QCOMPARE(deepest, playback::MaxNestedPlaybacks);
        QCOMPARE(playback::PlaybackDepth(), 0);
        QCOMPARE(bench.media.maxLiveStreams, 1);
        // A replaced clip stops at its next frame: only the last one plays to its end.
        const std::string last = bench.Path(0);
        QCOMPARE(int(std::count(bench.media.log.begin(), bench.media.log.end(), "end")), 1);
        QCOMPARE(bench.media.log[bench.media.log.size() - 3], std::string("end"));
        QCOMPARE(bench.view.nameLine, "1 / " + std::to_string(clips) + " : clip00.bin");
    }

    // Esc (and a pending close) in the same event handling as a step at the bound: the
    // stop wins, nothing replaces the innermost clip, and every level ends.
    void stopForgetsAReplacementAtTheBound_data()
    {
        QTest::addColumn<bool>("byClose");
        QTest::newRow("Esc") << false;
        QTest::newRow("close request") << true;
    }
    void stopForgetsAReplacementAtTheBound()
    {
        QFETCH(bool, byClose);
        Bench bench;
        QVERIFY(bench.Make(20));
        bench.position = { 0, 19 };
        bench.media.defaultClip.frames = 50;
        bool stopped = false;
        bench.view.onProcessEvents = [&](int) {
            if (stopped)
                return;
            bench.commands->SpeedButton2Click();
            // The step that replaces the ninth clip's playback has just been taken.
            if (!playback::AtNestingBound()
                || bench.Opened().size() < size_t(playback::MaxNestedPlaybacks) + 1)
                return;
            stopped = true;
            if (byClose) {
                bool canClose = true;
                playback::FormCloseQuery(canClose);
            } else {
                playback::StopRequested = true;
                bench.commands->CancelPendingPlayback();
            }
        };
        bench.commands->PlayFile(0);
        QVERIFY(stopped);
        QCOMPARE(int(bench.Opened().size()), playback::MaxNestedPlaybacks + 1);
        QCOMPARE(playback::PlaybackDepth(), 0);
        QCOMPARE(int(std::count(bench.media.log.begin(), bench.media.log.end(), "end")), 0);
    }

    // A step handled after a close request in the same event handling (a key typed just
    // before a signal or Alt+F4): it plays no clip the close would wait for. The close,
    // refused while a clip plays, stops it at its frame and closes the window; accepted while
    // an interrupted playback unwinds, it leaves nothing to play on the closed window.
    void stepAfterACloseStartsNothing_data()
    {
        QTest::addColumn<int>("stepsBefore");
        QTest::addColumn<bool>("innerStopped");
        QTest::newRow("one clip playing") << 0 << false;
        QTest::newRow("four clips nested") << 3 << false;
        QTest::newRow("an interrupted playback unwinding") << 1 << true;
    }
    void stepAfterACloseStartsNothing()
    {
        QFETCH(int, stepsBefore);
        QFETCH(bool, innerStopped);
        Bench bench;
        QVERIFY(bench.Make(6));
        bench.position = { 0, 5 };
        bench.media.defaultClip.frames = 1000;
        int steps = 0;
        bool closed = false, refused = false;
        bench.view.onProcessEvents = [&](int) {
            if (closed)
                return;
            if (steps < stepsBefore) {
                ++steps;
                bench.commands->SpeedButton2Click(); // nested, returns once that clip ended
                if (!innerStopped)
                    return;
            } else if (innerStopped) {
                playback::StopRequested = true; // Esc in the inner clip
                return;
            }
            bool canClose = true;
            playback::FormCloseQuery(canClose);
            refused = !canClose;
            closed = true;
            bench.commands->SpeedButton1Click();
        };
        bench.commands->PlayFile(0);

        QVERIFY(closed);
        QCOMPARE(refused, !innerStopped);
        QCOMPARE(int(bench.Opened().size()), stepsBefore + 1);
        QCOMPARE(int(std::count(bench.media.log.begin(), bench.media.log.end(), "end")), 0);
        if (refused)
            QCOMPARE(bench.view.events.back(), std::string("close"));
        QVERIFY(!playback::IsPlaying);
        QCOMPARE(playback::PlaybackDepth(), 0);
    }

    // A dropped clip while one plays: the running clip stops at its next frame and the
    // dropped one starts once every playback has ended, from the outermost level; when
    // nothing plays it starts at once.
    void droppedClipPlaysWithoutNesting_data()
    {
        QTest::addColumn<bool>("whilePlaying");
        QTest::addColumn<bool>("escAfterwards");
        QTest::addColumn<QList<int>>("opened");
        QTest::newRow("while nothing plays") << false << false << QList<int> { 3 };
        QTest::newRow("while two clips are nested") << true << false << QList<int> { 0, 1, 3 };
        QTest::newRow("Esc after the drop") << true << true << QList<int> { 0, 1 };
    }
    void droppedClipPlaysWithoutNesting()
    {
        QFETCH(bool, whilePlaying);
        QFETCH(bool, escAfterwards);
        QFETCH(QList<int>, opened);
        Bench bench;
        QVERIFY(bench.Make(5));
        bench.position = { 0, 4 };
        bench.media.defaultClip.frames = 5;
        std::vector<int> startDepths;
        bench.view.onClipStarted = [&] { startDepths.push_back(playback::PlaybackDepth()); };
        bench.view.onProcessEvents = [&](int call) {
            if (!whilePlaying)
                return;
            if (call == 1)
                bench.commands->SpeedButton2Click(); // clip 1, nested
            if (call == 2) {
                bench.commands->OpenDroppedFile(bench.Path(3));
                if (escAfterwards) {
                    playback::StopRequested = true;
                    bench.commands->CancelPendingPlayback();
                }
            }
        };
        if (whilePlaying)
            bench.commands->PlayFile(0);
        else
            bench.commands->OpenDroppedFile(bench.Path(3));

        QCOMPARE(bench.Opened(), std::vector<int>(opened.begin(), opened.end()));
        if (!escAfterwards)
            QCOMPARE(startDepths.back(), 1); // not nested
        QCOMPARE(playback::PlaybackDepth(), 0);
        QVERIFY(!bench.timer.armed);
    }

    // A step paints the new clip's first picture, made while the clip before played, before
    // its stream is even made; its playback then shows the same clip. The neighbours are
    // prepared only once the playing clip's first frames are shown, the next one first, and
    // the clip just left is not prepared again: its own first frame was kept.
    void stepShowsThePreparedPictureAtOnce_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("prepared"); // the new clip's neighbour that is made anew
        QTest::newRow("+") << true << 3 << 4;
        QTest::newRow("-") << false << 1 << 0;
    }
    void stepShowsThePreparedPictureAtOnce()
    {
        QFETCH(bool, next);
        QFETCH(int, target);
        QFETCH(int, prepared);
        Bench bench;
        QVERIFY(bench.Make(5, true, 8));
        bench.position = { 2, 4 };
        bool pressed = false;
        bench.view.onProcessEvents = [&](int) {
            bench.pictures.Finish();
            if (bench.view.nameLine.find("clip02") == std::string::npos || bench.view.painted < 6
                || std::exchange(pressed, true))
                return;
            if (next)
                bench.commands->SpeedButton2Click();
            else
                bench.commands->SpeedButton1Click();
        };
        bench.commands->PlayFile(2);
        QVERIFY(pressed);

        const std::vector<std::string> events = bench.Events();
        const auto at = [&](const std::string& event) {
            return size_t(std::find(events.begin(), events.end(), event) - events.begin());
        };
        const std::string open = "open " + std::to_string(target);
        QVERIFY(at(open) < events.size());
        QCOMPARE(events[at(open) - 1], "paint " + std::to_string(target));
        QCOMPARE(events[at(open) - 2], std::string("paint 2"));
        // Three frames of clip 2 before anything is prepared.
        QCOMPARE(std::vector<std::string>(events.begin(), events.begin() + 5),
                 std::vector<std::string>({ "open 2", "paint 2", "paint 2", "paint 2", "prepare 3" }));
        QVERIFY(at("prepare 1") > at("prepare 3"));
        QVERIFY(at("prepare " + std::to_string(prepared)) > at(open));
        QCOMPARE(int(std::count(events.begin(), events.end(), std::string("prepare 2"))), 0);
        for (size_t i = at(open) - 1; i < events.size(); ++i)
            if (events[i].rfind("paint ", 0) == 0)
                QCOMPARE(events[i], "paint " + std::to_string(target));
    }

    // A clip changed after its picture was made shows nothing made ahead: its playback opens
    // it as it is now (or, gone, it fails on its date before anything shows).
    void changedClipIsNotShown_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("rewritten longer") << "rewritten";
        QTest::newRow("written again, same size") << "touched";
        QTest::newRow("replaced by another file of the same size and time") << "replaced";
        QTest::newRow("deleted") << "deleted";
    }
    void changedClipIsNotShown()
    {
        QFETCH(QString, change);
        Bench bench;
        QVERIFY(bench.Make(5, true, 8));
        bench.position = { 2, 4 };
        const std::string path = bench.Path(3);
        bool pressed = false, dateError = false;
        bench.view.onProcessEvents = [&](int) {
            bench.pictures.Finish();
            if (bench.view.painted < 6 || std::exchange(pressed, true))
                return;
            struct stat before { };
            QVERIFY(stat(path.c_str(), &before) == 0);
            if (change == "rewritten") {
                QFile file(QString::fromStdString(path));
                QVERIFY(file.open(QIODevice::Append) && file.write("more") == 4);
            } else if (change == "touched") {
                const timespec times[2] = { before.st_atim, { before.st_mtim.tv_sec + 2, before.st_mtim.tv_nsec } };
                QVERIFY(utimensat(AT_FDCWD, path.c_str(), times, 0) == 0);
            } else if (change == "replaced") {
                const std::string other = path + ".new";
                QFile file(QString::fromStdString(other));
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write("MPEG") == 4);
                file.close();
                const timespec times[2] = { before.st_atim, before.st_mtim };
                QVERIFY(utimensat(AT_FDCWD, other.c_str(), times, 0) == 0);
                QVERIFY(std::rename(other.c_str(), path.c_str()) == 0);
            } else {
                QVERIFY(QFile::remove(QString::fromStdString(path)));
            }
            try {
                bench.commands->SpeedButton2Click();
            } catch (const platform::EConvertError&) {
                dateError = true;
            }
        };
        bench.commands->PlayFile(2);
        QVERIFY(pressed);

        const std::vector<std::string> events = bench.Events();
        QVERIFY(std::find(events.begin(), events.end(), std::string("prepare 3")) != events.end());
        const auto open = std::find(events.begin(), events.end(), std::string("open 3"));
        QCOMPARE(dateError, change == "deleted");
        QCOMPARE(open == events.end(), change == "deleted");
        // Nothing of clip 3 before its stream opened it.
        QVERIFY(std::find(events.begin(), open, std::string("paint 3")) == open);
        if (open != events.end())
            QVERIFY(std::find(open, events.end(), std::string("paint 3")) != events.end());
    }

    // "+" and "-" in any order, at the normal pace (each clip's neighbours made before the
    // next key) or in a quick series (each key in the new clip's first event handling): every
    // picture painted is the clip the name line names, and the steps that go back and forth
    // between clips already shown paint the new picture before its stream is made.
    void alternatingStepsShowTheRightNeighbour_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<bool>("allAtOnce");
        QTest::newRow("quick alternation") << "+-+-+-+" << true << true;
        QTest::newRow("alternation at the normal pace") << "+-+--++" << false << true;
        QTest::newRow("a run of + and back at the normal pace") << "+++---" << false << true;
        QTest::newRow("a quick run of + and back") << "+++---" << true << false;
        QTest::newRow("past both ends") << "++++++--------" << false << true;
    }
    void alternatingStepsShowTheRightNeighbour()
    {
        QFETCH(QString, keys);
        QFETCH(bool, quick);
        QFETCH(bool, allAtOnce);
        Bench bench;
        QVERIFY(bench.Make(7, true, 8));
        bench.position = { 3, 6 };
        int wrong = 0;
        bench.view.onPaint = [&](const QImage& frame) {
            const int shown = Bench::ClipOf(frame);
            bench.media.log.push_back("paint " + std::to_string(shown));
            if (bench.view.nameLine.find(Bench::Name(shown)) == std::string::npos)
                ++wrong;
        };
        int handled = 0; // in the playback started last
        qsizetype pressed = 0;
        bench.view.onClipStarted = [&] { handled = 0; };
        bench.view.onProcessEvents = [&](int) {
            ++handled;
            const bool first = pressed == 0;
            if (first || !quick)
                bench.pictures.Finish();
            if (pressed == keys.size() || handled != (first || !quick ? 6 : 1))
                return;
            if (keys.at(pressed++) == QLatin1Char('+'))
                bench.commands->SpeedButton2Click();
            else
                bench.commands->SpeedButton1Click();
        };
        bench.commands->PlayFile(3);
        QCOMPARE(pressed, keys.size());
        QCOMPARE(wrong, 0);

        // Each step: was its clip painted before its stream opened it?
        const std::vector<std::string> events = bench.Events();
        int steps = 0, atOnce = 0;
        for (size_t i = 1; i < events.size(); ++i) {
            if (events[i].rfind("open ", 0) != 0)
                continue;
            ++steps;
            if (events[i - 1] == "paint " + events[i].substr(5))
                ++atOnce;
        }
        QCOMPARE(steps, int(keys.size()));
        if (allAtOnce)
            QCOMPARE(atOnce, steps);
        else
            QVERIFY(atOnce >= 1);
    }

    // A clip that cannot be opened has no picture made ahead: the step shows nothing of it
    // before the message.
    void nothingPreparedIsShownForAClipThatCannotOpen()
    {
        Bench bench;
        QVERIFY(bench.Make(5, true, 8));
        bench.media.clips[bench.Path(3)].opens = false;
        bench.position = { 2, 4 };
        size_t pressedAt = 0;
        bench.view.onProcessEvents = [&](int) {
            bench.pictures.Finish();
            if (bench.view.painted < 6 || pressedAt)
                return;
            pressedAt = bench.Events().size();
            try {
                bench.commands->SpeedButton2Click();
            } catch (const platform::EOleSysError&) {
                // the set-up goes on after the message and fails on the missing video
            }
        };
        bench.commands->PlayFile(2);
        QVERIFY(pressedAt);

        const std::vector<std::string> events = bench.Events();
        QVERIFY(std::find(events.begin(), events.begin() + ptrdiff_t(pressedAt), std::string("prepare 3"))
                != events.begin() + ptrdiff_t(pressedAt));
        QCOMPARE(std::vector<std::string>(events.begin() + ptrdiff_t(pressedAt), events.end()),
                 std::vector<std::string> { "open 3" });
        QVERIFY(std::find(bench.view.events.begin(), bench.view.events.end(),
                          std::string("message No MPEG2-Codec ! ")) != bench.view.events.end());
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
