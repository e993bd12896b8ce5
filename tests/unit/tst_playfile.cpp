// Clip playback against a fake media layer: text lines, buttons, flags, the order of the
// stream steps, failures, and nested playbacks.
#include "FakeMedia.h"
#include "FakeView.h"

#include "platform/Errors.h"
#include "playback/Nesting.h"
#include "playback/PlayFile.h"
#include "playback/PlaybackFlags.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using playback::Visibility;
using testsupport::FakeMediaFactory;
using testsupport::FakeView;

class TestPlayFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::vector<std::string> m_entries { "a.bin", "b.bin", "c.bin", "d.bin", "e.bin" };
    std::string Dir() const { return m_dir.path().toStdString(); }
    std::string Path(const std::string& entry) const { return Dir() + "/" + entry; }
    int Count(const std::vector<std::string>& log, const std::string& what)
    {
        return int(std::count(log.begin(), log.end(), what));
    }
    size_t Position(const std::vector<std::string>& log, const std::string& what)
    {
        return size_t(std::find(log.begin(), log.end(), what) - log.begin());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const std::string& entry : m_entries) {
            QFile file(QString::fromStdString(Path(entry)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void init()
    {
        playback::StopRequested = true; // as the starting command leaves it
        playback::IsPlaying = false;
        playback::ClosePending = false;
    }

    void playsToTheEnd_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("lastIndex");
        QTest::addColumn<bool>("previousShown");
        QTest::addColumn<bool>("nextShown");
        QTest::addColumn<QString>("nameLine");
        QTest::newRow("first of five") << 0 << 4 << false << true << "1 / 5 : a.bin";
        QTest::newRow("middle") << 2 << 4 << true << true << "3 / 5 : c.bin";
        QTest::newRow("last of five") << 4 << 4 << true << false << "5 / 5 : e.bin";
        QTest::newRow("only entry") << 0 << 0 << false << false << "1 / 1 : a.bin";
    }
    void playsToTheEnd()
    {
        QFETCH(int, index);
        QFETCH(int, lastIndex);
        QFETCH(bool, previousShown);
        QFETCH(bool, nextShown);
        QFETCH(QString, nameLine);
        FakeView view;
        FakeMediaFactory media;
        media.defaultClip.frames = 3;
        playback::PlayFile(view, Dir(), m_entries, lastIndex, media, index);

        QCOMPARE(view.previous == Visibility::Shown, previousShown);
        QCOMPARE(view.next == Visibility::Shown, nextShown);
        QCOMPARE(QString::fromStdString(view.nameLine), nameLine);
        QVERIFY(view.dateLine != "(old date)" && !view.dateLine.empty());
        // Three frames, then the last one once more after the end.
        QCOMPARE(view.painted, 4);
        QCOMPARE(view.processed, 4);
        QVERIFY(playback::StopRequested);
        QVERIFY(!playback::IsPlaying);
        QVERIFY(view.events == std::vector<std::string>({ "repaint", "started", "finished" }));
        const std::string path = Path(m_entries[size_t(index)]);
        QCOMPARE(view.startedPath, path); // the desktop's media controls name it
        const std::vector<std::string> expected { "create", "video", "audio", "open " + path,
            "prepare", "run", "update " + path + " 1", "update " + path + " 2",
            "update " + path + " 3", "end", "stop", "release" };
        QCOMPARE(media.log, expected);
    }

    // An index outside the list fails before any flag is touched and before any stream.
    void indexOutsideTheList_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("previousShown");
        QTest::addColumn<bool>("nextShown");
        QTest::newRow("-1 in five") << -1 << 5 << false << true;
        QTest::newRow("one past the end") << 5 << 5 << true << false;
        QTest::newRow("0 in an empty list") << 0 << 0 << false << false;
    }
    void indexOutsideTheList()
    {
        QFETCH(int, index);
        QFETCH(int, entries);
        QFETCH(bool, previousShown);
        QFETCH(bool, nextShown);
        const std::vector<std::string> list(m_entries.begin(), m_entries.begin() + entries);
        FakeView view;
        FakeMediaFactory media;
        try {
            playback::PlayFile(view, Dir(), list, entries - 1, media, index);
            QFAIL("no error");
        } catch (const platform::EStringListError& error) {
            QCOMPARE(QString::fromStdString(error.Message()),
                     QStringLiteral("Der Index der Liste überschreitet das Maximum (%1)").arg(index));
        }
        QCOMPARE(view.previous == Visibility::Shown, previousShown);
        QCOMPARE(view.next == Visibility::Shown, nextShown);
        QCOMPARE(view.nameLine, std::string("(old name)"));
        QCOMPARE(view.dateLine, std::string("(old date)"));
        QVERIFY(playback::StopRequested);
        QVERIFY(!playback::IsPlaying);
        QVERIFY(media.log.empty());
    }

    void vanishedFileGivesTheDateError()
    {
        const std::vector<std::string> list { "gone.bin" };
        FakeView view;
        FakeMediaFactory media;
        QVERIFY_THROWS_EXCEPTION(platform::EConvertError,
                                 playback::PlayFile(view, Dir(), list, 0, media, 0));
        QCOMPARE(view.nameLine, std::string("1 / 1 : gone.bin"));
        QCOMPARE(view.dateLine, std::string("(old date)"));
        QVERIFY(media.log.empty());
        QVERIFY(!playback::IsPlaying);
    }

    // The file cannot be opened: the message, then the close is pending, the later step
    // fails with its own error, and the window is asked to close before the objects go.
    void fileThatCannotBeOpened()
    {
        FakeView view;
        FakeMediaFactory media;
        media.defaultClip.opens = false;
        QVERIFY_THROWS_EXCEPTION(platform::EOleSysError,
                                 playback::PlayFile(view, Dir(), m_entries, 4, media, 1));
        QVERIFY(playback::ClosePending);
        QVERIFY(!playback::IsPlaying);
        const std::vector<std::string> expected { "repaint", "started",
                                                  "message No MPEG2-Codec ! ", "finished",
                                                  "close" };
        QCOMPARE(view.events, expected);
        QCOMPARE(media.log.back(), std::string("release"));
        QCOMPARE(media.liveStreams, 0);
        QCOMPARE(view.painted, 0);
    }

    void noAudioOutputPlaysSilently()
    {
        FakeView view;
        FakeMediaFactory media;
        media.defaultClip.hasAudio = false;
        playback::PlayFile(view, Dir(), m_entries, 4, media, 0);
        QCOMPARE(view.painted, 4);
        QVERIFY(view.events == std::vector<std::string>({ "repaint", "started", "finished" }));
        QVERIFY(!playback::ClosePending);
    }

    void streamThatCannotBeMade()
    {
        FakeView view;
        FakeMediaFactory media;
        media.createFails = true;
        QVERIFY_THROWS_EXCEPTION(platform::EOleSysError,
                                 playback::PlayFile(view, Dir(), m_entries, 4, media, 0));
        QVERIFY(!playback::IsPlaying);
        QVERIFY(view.events == std::vector<std::string>({ "repaint", "started", "finished" }));
    }

    // A close during the clip is refused; the loop ends after that frame and the playback
    // carries the close out when it has finished.
    void closeDuringPlayback()
    {
        FakeView view;
        FakeMediaFactory media;
        media.defaultClip.frames = 10;
        bool refused = false;
        view.onProcessEvents = [&](int call) {
            if (call != 2)
                return;
            bool canClose = true;
            playback::FormCloseQuery(canClose);
            refused = !canClose;
        };
        playback::PlayFile(view, Dir(), m_entries, 4, media, 0);
        QVERIFY(refused);
        QVERIFY(playback::ClosePending);
        QCOMPARE(view.painted, 2);
        QCOMPARE(view.events.back(), std::string("close"));
        QVERIFY(Position(media.log, "stop") < Position(media.log, "release"));
    }

    // While the next frame is late (a stalled clock), events are still handled, and a stop
    // ends the playback at once, without waiting for the frame.
    void lateFramesKeepTheWindowResponsive()
    {
        FakeView view;
        FakeMediaFactory media;
        media.defaultClip.lateUpdates = 1000;
        view.onProcessEvents = [&](int call) {
            if (call == 3)
                playback::StopRequested = true; // Esc
        };
        playback::PlayFile(view, Dir(), m_entries, 4, media, 0);
        QCOMPARE(view.processed, 3);
        QCOMPARE(view.painted, 0);
        QVERIFY(!playback::IsPlaying);
        QCOMPARE(media.log.back(), std::string("release"));
    }

    // A slow open (a sleeping disk, a sound server that does not answer) leaves the window
    // handling events; the clip then plays as usual, and the stop request set by the
    // starting command is cleared only before the frame loop.
    void slowOpenKeepsTheWindowResponsive()
    {
        FakeView view;
        FakeMediaFactory media;
        media.defaultClip.openSlices = 5;
        media.defaultClip.frames = 2;
        int handledWhileOpening = 0;
        view.onProcessEvents = [&](int) {
            if (Count(media.log, "run") == 0)
                ++handledWhileOpening;
        };
        playback::PlayFile(view, Dir(), m_entries, 4, media, 0);
        QCOMPARE(handledWhileOpening, 5);
        QCOMPARE(view.painted, 3);
        QVERIFY(view.events == std::vector<std::string>({ "repaint", "started", "finished" }));
        QVERIFY(!playback::ClosePending);
    }

    // What arrives while the file opens: Esc cancels the open quietly (no message, nothing
    // plays, the window stays); a close request is refused, cancels the open and closes the
    // window once the playback has finished; Next plays the next clip in this one's place.
    void stopWhileOpening_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("close request") << "close" << true;
        QTest::newRow("Next") << "next" << false;
    }
    void stopWhileOpening()
    {
        QFETCH(QString, what);
        QFETCH(bool, closes);
        FakeView view;
        FakeMediaFactory media;
        media.clips[Path("a.bin")] = { 3, true, true, Qt::red, 0, 0, 1000 };
        bool refused = false;
        view.onProcessEvents = [&](int call) {
            if (call != 3)
                return;
            if (what == "esc") {
                playback::StopRequested = true;
            } else if (what == "close") {
                bool canClose = true;
                playback::FormCloseQuery(canClose);
                refused = !canClose;
            } else {
                playback::StopRequested = true;
                playback::PlayFile(view, Dir(), m_entries, 4, media, 1);
            }
        };
        playback::PlayFile(view, Dir(), m_entries, 4, media, 0);

        const std::string a = Path("a.bin"), b = Path("b.bin");
        QCOMPARE(Count(view.events, "message No MPEG2-Codec ! "), 0);
        QCOMPARE(Count(media.log, "update " + a + " 1"), 0);
        QCOMPARE(Count(media.log, "update " + b + " 3"), what == "next" ? 1 : 0);
        QCOMPARE(Count(view.events, "close"), closes ? 1 : 0);
        QCOMPARE(refused, what == "close");
        QCOMPARE(playback::ClosePending, closes);
        QVERIFY(playback::StopRequested);
        QVERIFY(!playback::IsPlaying);
        QCOMPARE(media.liveStreams, 0);
        QCOMPARE(media.maxLiveStreams, 1);
        QCOMPARE(playback::PlaybackDepth(), 0);
    }

    // An open that fails after a while gives the message as one that fails at once.
    void slowOpenThatFails()
    {
        FakeView view;
        FakeMediaFactory media;
        media.defaultClip.opens = false;
        media.defaultClip.openSlices = 3;
        QVERIFY_THROWS_EXCEPTION(platform::EOleSysError,
                                 playback::PlayFile(view, Dir(), m_entries, 4, media, 1));
        QCOMPARE(view.processed, 3);
        const std::vector<std::string> expected { "repaint", "started",
                                                  "message No MPEG2-Codec ! ", "finished",
                                                  "close" };
        QCOMPARE(view.events, expected);
        QVERIFY(playback::StopRequested); // as the starting command left it
    }

    // Next during a clip: the new clip plays nested; the outer one's stream is released
    // before the new one is made, so one pipeline at most exists, and the outer level ends
    // without another frame when control returns to it.
    void nestedPlaybackEndsTheOuterOne()
    {
        FakeView view;
        FakeMediaFactory media;
        media.defaultClip.frames = 3;
        view.onProcessEvents = [&](int call) {
            if (call == 1) {
                playback::StopRequested = true; // as Next does
                playback::PlayFile(view, Dir(), m_entries, 4, media, 1);
            }
        };
        playback::PlayFile(view, Dir(), m_entries, 4, media, 0);

        const std::string a = Path("a.bin"), b = Path("b.bin");
        QCOMPARE(Count(media.log, "update " + a + " 2"), 0);
        QCOMPARE(Count(media.log, "update " + b + " 3"), 1);
        QCOMPARE(Count(media.log, "stop"), 1); // only the inner one's: the outer one is gone
        QCOMPARE(media.maxLiveStreams, 1);
        QCOMPARE(media.liveStreams, 0);
        QCOMPARE(QString::fromStdString(view.nameLine), QStringLiteral("2 / 5 : b.bin"));
        // a1, then b1..b3 and b3 again; nothing of a after that.
        QCOMPARE(view.painted, 5);
        QVERIFY(!playback::IsPlaying);
        QCOMPARE(playback::PlaybackDepth(), 0);
    }

    // The start timer ticks inside the open-failure message and starts another playback
    // there: the level whose file failed has lost its stream to it, so it ends without
    // another step of its set-up, and closes the window (the close is pending from the failed
    // open only after the message, so the inner level did not close).
    void playbackNestedInTheOpenFailureMessage()
    {
        FakeView view;
        FakeMediaFactory media;
        media.clips[Path("b.bin")] = { 3, false, true, Qt::blue };
        bool ticked = false;
        view.onMessage = [&] {
            if (std::exchange(ticked, true))
                return;
            playback::StopRequested = true;
            playback::PlayFile(view, Dir(), m_entries, 4, media, 2);
        };
        playback::PlayFile(view, Dir(), m_entries, 4, media, 1);

        const std::vector<std::string> expected { "create", "video", "audio",
            "open " + Path("b.bin"), "release", "create", "video", "audio", "open " + Path("c.bin"),
            "prepare", "run", "update " + Path("c.bin") + " 1", "update " + Path("c.bin") + " 2",
            "update " + Path("c.bin") + " 3", "end", "stop", "release" };
        QCOMPARE(media.log, expected);
        QCOMPARE(Count(view.events, "close"), 1);
        QCOMPARE(view.events.back(), std::string("close"));
        QVERIFY(!playback::IsPlaying);
        QCOMPARE(playback::PlaybackDepth(), 0);
    }

    // An inner playback that fails in its set-up leaves the stop request set: the outer
    // clip does not continue either.
    void failedInnerPlaybackEndsTheOuterOne()
    {
        FakeView view;
        FakeMediaFactory media;
        media.defaultClip.frames = 5;
        media.clips[Path("b.bin")] = { 5, false, true, Qt::blue };
        int errors = 0;
        view.onProcessEvents = [&](int call) {
            if (call != 1)
                return;
            playback::StopRequested = true;
            try {
                playback::PlayFile(view, Dir(), m_entries, 4, media, 1);
            } catch (const platform::EOleSysError&) {
                ++errors;
            }
        };
        playback::PlayFile(view, Dir(), m_entries, 4, media, 0);
        QCOMPARE(errors, 1);
        QCOMPARE(Count(media.log, "update " + Path("a.bin") + " 2"), 0);
        // The pending close set by the failed open is carried out by both levels.
        QCOMPARE(Count(view.events, "close"), 2);
    }
};

QTEST_GUILESS_MAIN(TestPlayFile)
#include "tst_playfile.moc"
