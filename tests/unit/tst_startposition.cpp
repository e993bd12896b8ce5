// Where a clip that goes on from a position is made to stand: the moves towards the start for
// each landing of a seek, late (the program stream demuxer's lead), early, close enough, or
// unknown, and the bounds on seeks and steps.
#include "platform/gst/StartPosition.h"

#include <QtTest>

using platform::gst::NextStartMove;
using platform::gst::StartLanding;
using platform::gst::StartMove;
using Kind = StartMove::Kind;

// Drives NextStartMove through single decisions: given the wanted start, the seeks made so far,
// whether a step was taken and where the last seek landed, it must answer Seek, Step or Accept.
// nextMove_data writes times in milliseconds, and nextMove scales them, builds the optional
// landing and checks only the result that belongs to the expected kind. The metatype declaration
// lets Kind be a column of the table.
Q_DECLARE_METATYPE(StartMove::Kind)

namespace {
constexpr qint64 Ms = 1'000'000;
constexpr qint64 NoLanding = -1;
} // namespace

class TestStartPosition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nextMove_data()
    {
        QTest::addColumn<qint64>("start");      // ms
        QTest::addColumn<int>("seeks");
        QTest::addColumn<bool>("stepped");
        QTest::addColumn<qint64>("landed");     // ms, NoLanding: no time on the frame
        QTest::addColumn<qint64>("frame");      // ms
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qint64>("position");   // ms, for a seek
        QTest::addColumn<qint64>("frames");     // for a step

        // Having no landing asks for a seek only while none has been made; after one, the last row
        // accepts it.
        QTest::newRow("no seek yet: sought at the start") << 5000LL << 0 << false << NoLanding << 40LL << Kind::Seek << 5000LL << 0LL;
        QTest::newRow("landed on it") << 5000LL << 1 << false << 5000LL << 40LL << Kind::Accept << 0LL << 0LL;
        QTest::newRow("landed just after it") << 5000LL << 1 << false << 5050LL << 40LL << Kind::Accept << 0LL << 0LL;
        QTest::newRow("landed just before it") << 5000LL << 1 << false << 4950LL << 40LL << Kind::Accept << 0LL << 0LL;
        // 5900 - 5000 = 900 ms late, so the next seek aims at 5000 - 900 = 4100.
        QTest::newRow("landed late by the demuxer's lead: sought that much earlier")
            << 5000LL << 1 << false << 5900LL << 40LL << Kind::Seek << 4100LL << 0LL;
        // 500 - 900 would be negative, which the unsigned position cannot hold, so the target
        // stops at 0.
        QTest::newRow("a lead longer than the start: sought at the beginning")
            << 500LL << 1 << false << 1400LL << 40LL << Kind::Seek << 0LL << 0LL;
        QTest::newRow("late again after the second seek: taken")
            << 5000LL << 2 << false << 5300LL << 40LL << Kind::Accept << 0LL << 0LL;
        // 1000 ms early at 40 ms a frame is 25 frames, and the step is one less, 24. By the same
        // sum 80 ms gives one step, and 60 ms, one whole frame, gives none and is taken.
        QTest::newRow("landed early: stepped over the frames between")
            << 5000LL << 2 << false << 4000LL << 40LL << Kind::Step << 0LL << 24LL;
        QTest::newRow("two frames early: one step") << 5000LL << 1 << false << 4920LL << 40LL << Kind::Step << 0LL << 1LL;
        QTest::newRow("less than two frames early: taken") << 5000LL << 1 << false << 4940LL << 40LL << Kind::Accept << 0LL << 0LL;
        QTest::newRow("early after a step: taken") << 5000LL << 2 << true << 4000LL << 40LL << Kind::Accept << 0LL << 0LL;
        // A duration of 0 gives no number of frames to divide into, so no step can be worked out.
        QTest::newRow("early, frame duration unknown: taken") << 5000LL << 1 << false << 4000LL << 0LL << Kind::Accept << 0LL << 0LL;
        QTest::newRow("the landing has no time: taken") << 5000LL << 1 << false << NoLanding << 40LL << Kind::Accept << 0LL << 0LL;
    }
    void nextMove()
    {
        QFETCH(qint64, start);
        QFETCH(int, seeks);
        QFETCH(bool, stepped);
        QFETCH(qint64, landed);
        QFETCH(qint64, frame);
        QFETCH(Kind, kind);
        QFETCH(qint64, position);
        QFETCH(qint64, frames);
        std::optional<StartLanding> landing;
        // Tested before the conversion to unsigned, where -1 would become an enormous time.
        if (landed != NoLanding)
            landing = StartLanding { uint64_t(landed * Ms), uint64_t(frame * Ms) };
        const StartMove move = NextStartMove(uint64_t(start * Ms), seeks, stepped, landing);
        QCOMPARE(move.kind, kind);
        if (kind == Kind::Seek)
            QCOMPARE(qint64(move.position), position * Ms);
        if (kind == Kind::Step)
            QCOMPARE(qint64(move.frames), frames);
    }
};

QTEST_GUILESS_MAIN(TestStartPosition)
#include "tst_startposition.moc"
