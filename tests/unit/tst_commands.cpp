// The navigation commands against a fake window: index rules, the Open path, the start
// timer's tick, and the bound on nested playbacks.
#include "navigation/Commands.h"
#include "navigation/FileList.h"
#include "playback/Nesting.h"
#include "playback/PlaybackFlags.h"

#include <QtTest>

namespace {

class FakeHost : public navigation::NavigationHost, public navigation::StartTimerControl {
public:
    bool ExecuteOpenDialog() override
    {
        ++dialogs;
        if (!dialogAnswer.empty())
            dialogFileName = dialogAnswer;
        return !dialogAnswer.empty();
    }
    std::string OpenDialogFileName() const override { return dialogFileName; }
    void RepaintNow() override { calls.push_back("repaint"); }
    void PrepareFileList(const std::string& fileName) override
    {
        calls.push_back("prepare " + fileName);
        position->FCurrentIndex = preparedIndex;
        position->FLastIndex = 4;
        timerArmed = preparedIndex >= 0;
    }
    void DisarmStartTimer() override
    {
        calls.push_back("disarm");
        timerArmed = false;
    }
    void PlayFile(int32_t index) override
    {
        calls.push_back("play " + std::to_string(index));
        if (onPlay)
            onPlay(index);
    }
    void Disable() override { timerArmed = false; }

    navigation::FolderPosition* position = nullptr;
    std::string dialogAnswer;    // empty: the user cancels
    std::string dialogFileName;
    int32_t preparedIndex = 2;
    int dialogs = 0;
    bool timerArmed = false;
    std::vector<std::string> calls;
    std::function<void(int32_t)> onPlay;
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
        QTest::addColumn<int>("played");
        QTest::newRow("next in the middle") << "next" << 1 << 4 << 2;
        QTest::newRow("next at the last entry replays it") << "next" << 4 << 4 << 4;
        QTest::newRow("next from -1 plays the first") << "next" << -1 << 4 << 0;
        QTest::newRow("next in an empty list") << "next" << -1 << -1 << -1;
        QTest::newRow("next with one entry") << "next" << 0 << 0 << 0;
        QTest::newRow("previous in the middle") << "previous" << 3 << 4 << 2;
        QTest::newRow("previous at the first entry replays it") << "previous" << 0 << 4 << 0;
        QTest::newRow("previous at -1 stays -1") << "previous" << -1 << 4 << -1;
        QTest::newRow("before anything was chosen") << "next" << 0 << 0 << 0;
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
        navigation::FileList list("/nonexistent-folder-for-test");
        navigation::FolderPosition position { current, last };
        FakeHost host;
        host.position = &position;
        host.timerArmed = true;
        navigation::Commands commands(host, list, position);
        if (command == "next")
            commands.SpeedButton2Click();
        else if (command == "previous")
            commands.SpeedButton1Click();
        else
            commands.Timer1Timer(host);

        QVERIFY(playback::StopRequested);
        QCOMPARE(position.FCurrentIndex, played);
        QCOMPARE(list.ItemIndex, played);
        QVERIFY(host.calls == std::vector<std::string> { "play " + std::to_string(played) });
        if (command == "timer")
            QVERIFY(!host.timerArmed);
    }

    void openWhilePlayingOnlyStops()
    {
        navigation::FileList list("/nonexistent-folder-for-test");
        navigation::FolderPosition position;
        FakeHost host;
        host.position = &position;
        host.dialogAnswer = "/clips/c.bin";
        navigation::Commands commands(host, list, position);
        playback::IsPlaying = true;
        commands.OpenandPlayFile1Click();
        QVERIFY(playback::StopRequested);
        QCOMPARE(host.dialogs, 0);
        QVERIFY(host.calls.empty());
    }

    void openCancelledChangesNothingButTheStop()
    {
        navigation::FileList list("/nonexistent-folder-for-test");
        navigation::FolderPosition position { 3, 4 };
        FakeHost host;
        host.position = &position;
        navigation::Commands commands(host, list, position);
        commands.OpenandPlayFile1Click();
        QCOMPARE(host.dialogs, 1);
        QVERIFY(playback::StopRequested);
        QVERIFY(host.calls.empty());
        QCOMPARE(position.FCurrentIndex, 3);
    }

    // A chosen clip plays once, at once; the start timer that the folder list armed is
    // disarmed so that the clip does not start again half a second later.
    void openPlaysTheChosenClipOnce_data()
    {
        QTest::addColumn<int>("found");
        QTest::newRow("found at 2") << 2;
        QTest::newRow("not in the list") << -1;
    }
    void openPlaysTheChosenClipOnce()
    {
        QFETCH(int, found);
        navigation::FileList list("/nonexistent-folder-for-test");
        navigation::FolderPosition position;
        FakeHost host;
        host.position = &position;
        host.dialogAnswer = "/clips/c.bin";
        host.preparedIndex = found;
        navigation::Commands commands(host, list, position);
        commands.OpenandPlayFile1Click();
        const std::vector<std::string> expected { "repaint", "prepare /clips/c.bin", "disarm",
                                                  "play " + std::to_string(found) };
        QCOMPARE(host.calls, expected);
        QVERIFY(!host.timerArmed);
    }

    // A held "+" adds a level per key repeat; past the bound the command is dropped and the
    // position stays where the innermost clip is.
    void nestingIsBounded()
    {
        navigation::FileList list("/nonexistent-folder-for-test");
        navigation::FolderPosition position { 0, 1000 };
        FakeHost host;
        host.position = &position;
        navigation::Commands commands(host, list, position);
        int deepest = 0;
        host.onPlay = [&](int32_t) {
            playback::NestingLevel level;
            deepest = std::max(deepest, playback::PlaybackDepth());
            commands.SpeedButton2Click(); // the next key repeat, inside this playback
        };
        commands.SpeedButton2Click();
        QCOMPARE(deepest, playback::MaxNestedPlaybacks);
        QCOMPARE(position.FCurrentIndex, playback::MaxNestedPlaybacks);
        QCOMPARE(int(host.calls.size()), playback::MaxNestedPlaybacks);
        QCOMPARE(playback::PlaybackDepth(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
