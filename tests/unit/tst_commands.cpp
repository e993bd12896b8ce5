// The navigation commands with the real playback over a fake media layer: index rules, the
// Open path, the start timer's tick, a dropped clip, and stepping past the nesting bound.
#include "FakeMedia.h"
#include "FakeView.h"
#include "ScratchFolder.h"

#include "navigation/Commands.h"
#include "navigation/FileList.h"
#include "platform/Errors.h"
#include "playback/Nesting.h"
#include "playback/PlaybackFlags.h"

#include <QFile>
#include <QtTest>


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
    FakeTimer timer;
    FakeDialog dialog;
    navigation::FolderPosition position;
    std::unique_ptr<navigation::FileList> list;
    std::unique_ptr<navigation::Commands> commands;

    bool Make(int clips)
    {
        if (!folder.Open())
            return false;
        for (int i = 0; i < clips; ++i) {
            QFile file(QString::fromStdString(Path(i)));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
        list = std::make_unique<navigation::FileList>(folder.dir);
        commands = std::make_unique<navigation::Commands>(view, media, *list, position, timer,
                                                          dialog);
        return true;
    }
    ~Bench() { folder.Close(); }

    static std::string Name(int i)
    {
        return std::string("clip") + char('0' + i / 10) + char('0' + i % 10) + ".bin";
    }
    std::string Path(int i) const { return folder.dir + "/" + Name(i); }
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
};

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
