// The viewer against the players people already use, all with sound:
// - CPU seconds (user + system, the whole process from start to exit) per second of clip, for
//   an SD and an HD clip: the viewer as a user starts it (the clip as its one argument),
//   gst-play-1.0 with its sinks set as the viewer shows a clip (scaled and converted to a
//   704 x 480 X window, pulsesink) and mpv (--vo=x11 --ao=pulse, a 704 x 480 window);
// - resident memory on the SD clip: VmRSS while the clip plays (the largest reading from 5 to
//   8 s after the start, when every player is well into the clip; a slow start under load
//   would make an earlier window miss the playback) and the peak over the whole run;
// - the time from a "+" typed during a clip to the next clip's first frame painted, and the
//   memory each suspended nested playback holds, from the real window driven in this process.
// The runs are interleaved and the table shows their medians and the ratios to the peers. A
// benchmark, not a test: nothing fails on a number.
//
// Run:  bench/compare-players   (installs missing peers, builds, starts the test bed)
//  or:  tests/testbed/testbed-run build/bench/bench_playback [runs]   (default 3 runs)
// It needs the test bed's desktop and sound server (Xvfb, PulseAudio null sink).

#include "platform/MediaRuntime.h"
#include "platform/MediaStream.h"
#include "platform/GstMediaStream.h"
#include "playback/PlaybackFlags.h"
#include "ui/Application.h"
#include "ui/Guard.h"
#include "ui/MainForm.h"
#include "ui/VideoArea.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double ClipSeconds = 10.0;
constexpr int DefaultRuns = 3;
// Presses of "+" per run: each starts one more nested playback.
constexpr int Presses = 5;
// How long each level plays before its memory is read and the next "+" comes.
constexpr int LevelMs = 1500;

using Clock = std::chrono::steady_clock;

double Seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// A memory figure of a process's /proc status ("VmRSS:", "VmHWM:") in MB; 0 when it cannot be
// read.
double StatusMb(const std::string& pid, const std::string& field)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
}

double ResidentMb(const std::string& pid)
{
    return StatusMb(pid, "VmRSS:");
}

// utime + stime of a running process in seconds.
double RunningCpu(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15)
            ticks += std::stod(field);
        if (index == 15)
            break;
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

struct ProcessCost {
    std::optional<double> cpu; // CPU seconds from start to exit; empty when it did not run
    double rssMb = 0;          // largest VmRSS between 5 and 8 s after the start
    // The process's peak resident memory (VmHWM, read until it exits: wait4's ru_maxrss
    // counts this process's own memory, which the child shared until its exec).
    double peakMb = 0;
    QString note;
};

enum class Ending {
    Itself, // the player exits at the clip's end
    Idle,   // the viewer keeps its last frame: ended once it idles after the clip
};

ProcessCost RunProcess(const std::vector<std::string>& arguments, Ending ending)
{
    ProcessCost cost;
    if (QStandardPaths::findExecutable(QString::fromStdString(arguments.front())).isEmpty()
        && access(arguments.front().c_str(), X_OK) != 0) {
        cost.note = QStringLiteral("not installed");
        return cost;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        cost.note = QString::fromLocal8Bit(std::strerror(spawned));
        return cost;
    }
    const std::string pidText = std::to_string(pid);
    int status = 0;
    rusage usage { };
    bool terminated = false;
    bool killed = false;
    std::vector<double> cpuEachTick; // for Idle: the child's CPU every 100 ms
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            cost.note = QStringLiteral("wait failed");
            return cost;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= 5.0 && elapsed <= 8.0)
            cost.rssMb = std::max(cost.rssMb, ResidentMb(pidText));
        cost.peakMb = std::max(cost.peakMb, StatusMb(pidText, "VmHWM:"));
        if (ending == Ending::Idle && !terminated) {
            cpuEachTick.push_back(RunningCpu(pid));
            // Idle: under 20 ms of CPU in the last second, once the clip can have ended.
            const size_t n = cpuEachTick.size();
            if (elapsed > ClipSeconds + 1.0 && n > 10 && cpuEachTick[n - 1] - cpuEachTick[n - 11] < 0.02) {
                kill(pid, SIGTERM);
                terminated = true;
            }
        }
        if (!killed && elapsed > ClipSeconds + 40) {
            kill(pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ending == Ending::Idle ? 100 : 20));
    }
    const bool ended = WIFEXITED(status) ? WEXITSTATUS(status) == 0
                                         : terminated && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    if (killed || !ended) {
        cost.note = killed ? QStringLiteral("did not end") : QStringLiteral("failed (status %1)").arg(status);
        return cost;
    }
    cost.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return cost;
}

QString MakeBenchClip(const QString& path, QSize size)
{
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    maker.start(QStringLiteral(REELMOND_SOURCE_DIR "/tools/make-clip"),
                { QStringLiteral("--size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                  QStringLiteral("--length"), QString::number(ClipSeconds), QStringLiteral("--picture"),
                  QStringLiteral("moving"), QStringLiteral("--tone"), QStringLiteral("440"),
                  QStringLiteral("--"), path });
    if (!maker.waitForFinished(180000) || maker.exitStatus() != QProcess::NormalExit
        || maker.exitCode() != 0)
        return { };
    return path;
}

// "+" during a clip, Presses times, each one nesting a playback in the real window: the time
// from the key reaching the window to the paint of the next clip's first frame, and the
// process's resident memory while each level plays.
class SwitchProbe : public QObject {
public:
    explicit SwitchProbe(ui::TfrmMain& form) : m_form(form)
    {
        m_form.installEventFilter(this);
        m_form.TV->installEventFilter(this);
        m_clock.start();
    }

    std::vector<double> latenciesMs;
    std::vector<double> levelRssMb; // at each depth, 1 first
    QString note;
    QEventLoop loop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_form && event->type() == QEvent::KeyPress && m_pressing) {
            m_pressing = false;
            m_keyAt = m_clock.nsecsElapsed();
            m_oldFrame = m_form.TV->Frame().cacheKey();
            m_waiting = true;
            QTimer::singleShot(3000, this, [this, press = latenciesMs.size()] {
                if (m_waiting && latenciesMs.size() == press) {
                    m_waiting = false;
                    note = QStringLiteral("no new clip after \"+\" %1").arg(press + 1);
                    Finish();
                }
            });
        } else if (watched == m_form.TV && event->type() == QEvent::Paint) {
            const QImage& frame = m_form.TV->Frame();
            if (!m_started && !frame.isNull()) {
                m_started = true;
                QTimer::singleShot(LevelMs, this, [this] { NextStep(); });
            } else if (m_waiting && !frame.isNull() && frame.cacheKey() != m_oldFrame) {
                m_waiting = false;
                latenciesMs.push_back(double(m_clock.nsecsElapsed() - m_keyAt) / 1e6);
                QTimer::singleShot(LevelMs, this, [this] { NextStep(); });
            }
        }
        return false;
    }

private:
    void NextStep()
    {
        levelRssMb.push_back(ResidentMb("self"));
        if (int(latenciesMs.size()) == Presses) {
            Finish();
            return;
        }
        m_pressing = true;
        Key(Qt::Key_Plus, QStringLiteral("+"));
    }
    void Finish()
    {
        Key(Qt::Key_Escape, QStringLiteral("\x1b"));
        loop.quit(); // returns once every playback has unwound
    }
    void Key(int key, const QString& text)
    {
        QCoreApplication::postEvent(&m_form, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    }

    ui::TfrmMain& m_form;
    QElapsedTimer m_clock;
    bool m_started = false;
    bool m_pressing = false;
    bool m_waiting = false;
    qint64 m_keyAt = 0;
    qint64 m_oldFrame = 0;
};

struct SwitchRun {
    std::vector<double> latenciesMs;
    std::optional<double> perLevelMb;
    QString note;
};

SwitchRun PressPlusDuringClips(platform::MediaStreamFactory& factory, const std::string& firstClip)
{
    SwitchRun run;
    ui::TfrmMain form({ }, factory);
    ui::Guard([&] { form.FormCreate(); });
    form.show();
    form.activateWindow();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents();
    {
        SwitchProbe probe(form);
        QTimer::singleShot(60000, &probe.loop, [&] {
            probe.note = QStringLiteral("timed out");
            probe.loop.quit();
        });
        ui::Guard([&] { form.PrepareFileList(firstClip); }); // arms the start timer
        probe.loop.exec();
        run.latenciesMs = probe.latenciesMs;
        run.note = probe.note;
        const auto& rss = probe.levelRssMb;
        if (rss.size() >= 2)
            run.perLevelMb = (rss.back() - rss.front()) / double(rss.size() - 1);
    }
    form.hide();
    ui::Guard([&] { form.FormDestroy(); });
    return run;
}

std::optional<double> Median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QString Number(std::optional<double> value, int decimals)
{
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("--");
}

QString Ratio(std::optional<double> mine, std::optional<double> reference)
{
    return mine && reference && *reference > 0 ? QString::number(*mine / *reference, 'f', 2)
                                               : QStringLiteral("--");
}

std::optional<double> Smaller(std::optional<double> a, std::optional<double> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

enum Player { Viewer, GstPlay, Mpv, PlayerCount };
const char* const PlayerNames[] = { "reelmond", "gst-play-1.0", "mpv" };

std::vector<std::string> PlayerCommand(Player player, const std::string& clip)
{
    switch (player) {
    case Viewer:
        // The viewer built next to this benchmark (build/reelmond, build/bench/bench_playback).
        return { QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/../reelmond"))
                     .toStdString(),
                 clip };
    case GstPlay:
        return { "gst-play-1.0", "--no-interactive", "-q",
                 "--videosink=videoscale ! videoconvert ! video/x-raw,width=704,height=480 ! ximagesink",
                 "--audiosink=pulsesink", clip };
    case Mpv:
    case PlayerCount:
        break;
    }
    return { "mpv", "--no-config", "--really-quiet", "--vo=x11", "--ao=pulse", "--geometry=704x480",
             "--keepaspect=no", "--", clip };
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::fprintf(stderr, "bench_playback needs the test bed's desktop and sound server: "
                             "run bench/compare-players, or tests/testbed/testbed-run %s\n", argv[0]);
        return 1;
    }
    ui::Application application(argc, argv);
    platform::MediaRuntime media(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;

    QTemporaryDir dir;
    struct Clip {
        const char* label;
        QSize size;
        std::string path;
        std::vector<double> cpu[PlayerCount];
        std::vector<double> rss[PlayerCount];
        std::vector<double> peak[PlayerCount];
        QString notes[PlayerCount];
    };
    Clip clips[] = { { "SD 720x576 25 fps", QSize(720, 576), { }, { }, { }, { }, { } },
                     { "HD 1920x1080 25 fps", QSize(1920, 1080), { }, { }, { }, { }, { } } };
    for (Clip& clip : clips) {
        const QString path = MakeBenchClip(dir.filePath(QStringLiteral("%1.bin").arg(clip.size.width())), clip.size);
        if (path.isEmpty()) {
            std::fprintf(stderr, "bench_playback: the %s clip could not be made\n", clip.label);
            return 1;
        }
        clip.path = QFile::encodeName(path).toStdString();
    }
    // The "+" runs step through a folder of copies of the SD clip.
    QDir().mkpath(dir.filePath(QStringLiteral("folder")));
    for (int copy = 1; copy <= Presses + 1; ++copy)
        QFile::copy(QFile::decodeName(QByteArray::fromStdString(clips[0].path)),
                    dir.filePath(QStringLiteral("folder/%1.bin").arg(copy)));
    const std::string firstCopy = QFile::encodeName(dir.filePath(QStringLiteral("folder/1.bin"))).toStdString();

    auto factory = platform::CreateGstMediaStreamFactory();
    std::vector<double> latencies;
    std::vector<double> perLevel;
    QString switchNotes;
    for (int run = 0; run < runs; ++run) {
        std::fprintf(stderr, "run %d of %d\n", run + 1, runs);
        for (Clip& clip : clips) {
            for (int turn = 0; turn < PlayerCount; ++turn) {
                const auto player = Player((turn + run) % PlayerCount); // each goes first in turn
                const ProcessCost cost = RunProcess(PlayerCommand(player, clip.path),
                                                    player == Viewer ? Ending::Idle : Ending::Itself);
                if (cost.cpu) {
                    clip.cpu[player].push_back(*cost.cpu / ClipSeconds);
                    clip.rss[player].push_back(cost.rssMb);
                    clip.peak[player].push_back(cost.peakMb);
                } else {
                    clip.notes[player] = cost.note;
                }
                std::fprintf(stderr, "  %-20s %-13s CPU %s s  VmRSS %.0f MB, peak %.0f MB %s\n",
                             clip.label, PlayerNames[player], qPrintable(Number(cost.cpu, 2)),
                             cost.rssMb, cost.peakMb, qPrintable(cost.note));
            }
        }
        const SwitchRun switching = PressPlusDuringClips(*factory, firstCopy);
        latencies.insert(latencies.end(), switching.latenciesMs.begin(), switching.latenciesMs.end());
        if (switching.perLevelMb)
            perLevel.push_back(*switching.perLevelMb);
        if (!switching.note.isEmpty())
            switchNotes = switching.note;
        QStringList shown;
        for (double latency : switching.latenciesMs)
            shown << QString::number(latency, 'f', 0);
        std::fprintf(stderr, "  \"+\" to first frame, ms: %s; per nested level %s MB %s\n",
                     qPrintable(shown.join(QLatin1Char(' '))),
                     qPrintable(Number(switching.perLevelMb, 1)), qPrintable(switching.note));
    }

    std::printf("\nReelmond against gst-play-1.0 and mpv, with sound (PulseAudio null sink), %d "
                "interleaved runs, medians.\nClips: %.0f s MPEG-2 program streams with MP2 sound, moving "
                "test pattern. CPU: user + system of the whole process, start to exit, per second of "
                "clip.\n\n",
                runs, ClipSeconds);
    std::printf("| %-50s | %8s | %12s | %8s | %-22s |\n", "Figure", "reelmond", "gst-play-1.0", "mpv",
                "reelmond / peer");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(52, '-').c_str(), std::string(10, '-').c_str(),
                std::string(14, '-').c_str(), std::string(10, '-').c_str(), std::string(24, '-').c_str());
    const auto row = [](const QString& figure, const QString& mine, const QString& gstPlay,
                        const QString& mpv, const QString& ratio) {
        std::printf("| %-50s | %8s | %12s | %8s | %-22s |\n", qPrintable(figure), qPrintable(mine),
                    qPrintable(gstPlay), qPrintable(mpv), qPrintable(ratio));
    };
    for (const Clip& clip : clips) {
        std::optional<double> cpu[PlayerCount];
        for (int player = 0; player < PlayerCount; ++player)
            cpu[player] = Median(clip.cpu[player]);
        row(QStringLiteral("CPU s per clip s, %1").arg(QLatin1String(clip.label)), Number(cpu[Viewer], 3),
            Number(cpu[GstPlay], 3), Number(cpu[Mpv], 3),
            Ratio(cpu[Viewer], Smaller(cpu[GstPlay], cpu[Mpv])) + QStringLiteral(" (best peer)"));
    }
    for (const auto& [figure, samples] :
         { std::pair { QStringLiteral("VmRSS 5-8 s into the SD clip, MB"), &clips[0].rss },
           std::pair { QStringLiteral("peak resident memory, SD clip, MB"), &clips[0].peak } }) {
        std::optional<double> rss[PlayerCount];
        for (int player = 0; player < PlayerCount; ++player)
            rss[player] = Median((*samples)[player]);
        row(figure, Number(rss[Viewer], 0), Number(rss[GstPlay], 0), Number(rss[Mpv], 0),
            Ratio(rss[Viewer], Smaller(rss[GstPlay], rss[Mpv])) + QStringLiteral(" (smaller peer)"));
    }
    row(QStringLiteral("\"+\" during a clip -> next clip's first frame, ms"), Number(Median(latencies), 0),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
    row(QStringLiteral("memory per suspended nested level, MB"), Number(Median(perLevel), 1),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));

    std::printf("\n\"+\": %zu presses in all, each from the key reaching the window to the paint of the "
                "next clip's first frame; nested levels: VmRSS growth from 1 to %d levels, per level.\n",
                latencies.size(), Presses + 1);
    for (const Clip& clip : clips) {
        for (int player = 0; player < PlayerCount; ++player) {
            if (!clip.notes[player].isEmpty())
                std::printf("%s, %s: %s\n", clip.label, PlayerNames[player], qPrintable(clip.notes[player]));
        }
    }
    if (!switchNotes.isEmpty())
        std::printf("\"+\" runs: %s\n", qPrintable(switchNotes));
    return 0;
}
