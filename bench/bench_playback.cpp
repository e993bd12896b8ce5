// The viewer against the players people already use, all with sound:
// - CPU seconds (user + system, the whole process from start to exit) per second of clip, for
//   an SD and an HD clip: the viewer as a user starts it (the clip as its one argument),
//   gst-play-1.0 with its sinks set as the viewer shows a clip (scaled and converted to a
//   704 x 480 X window, pulsesink) and mpv (--vo=x11 --ao=pulse, a 704 x 480 window);
// - resident memory on the SD clip: VmRSS while the clip plays (the largest reading from 5 to
//   8 s after the start, when every player is well into the clip; a slow start under load
//   would make an earlier window miss the playback) and the peak over the whole run;
// - the time from a "+" typed during a clip to the next clip's first frame on the screen, as a
//   user meets it (the key through the X server, the frame read from the Xvfb frame buffer),
//   split into its stretches, and the memory each suspended nested playback holds, from the
//   real window driven in this process.
// The runs are interleaved and the table shows their medians and the ratios to the peers. A
// benchmark, not a test: nothing fails on a number.
//
// Run:  bench/compare-players   (installs missing peers, builds, starts the test bed)
//  or:  tests/testbed/testbed-run build/bench/bench_playback [runs]   (default 3 runs)
// It needs the test bed's desktop and sound server (Xvfb, a null sink).

#include "platform/MediaRuntime.h"
#include "platform/MediaStream.h"
#include "platform/GstMediaStream.h"
#include "playback/PlaybackFlags.h"
#include "ui/Application.h"
#include "ui/Guard.h"
#include "ui/MainForm.h"
#include "ui/VideoArea.h"

#include <QColor>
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
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Xlib last, and its event-name macros undone: QEvent::KeyPress is used below.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease

extern char** environ;

namespace {

constexpr double ClipSeconds = 10.0;
constexpr int DefaultRuns = 3;
// Presses of "+" per run: each starts one more nested playback.
constexpr int Presses = 5;
// How long each level plays before its memory is read and the next "+" comes.
constexpr int LevelMs = 1500;
// Rounds of Presses per run: ten presses for the median.
constexpr int SwitchSessions = 2;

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

// A clip of the moving test pattern, or of one solid colour when colour is valid.
QString MakeBenchClip(const QString& path, QSize size, QColor colour = { })
{
    QStringList arguments { QStringLiteral("--size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                            QStringLiteral("--length"), QString::number(ClipSeconds),
                            QStringLiteral("--tone"), QStringLiteral("440") };
    if (colour.isValid())
        arguments << QStringLiteral("--picture") << QStringLiteral("solid") << QStringLiteral("--colour")
                  << colour.name();
    else
        arguments << QStringLiteral("--picture") << QStringLiteral("moving");
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    maker.start(QStringLiteral(REELMOND_SOURCE_DIR "/tools/make-clip"), arguments << QStringLiteral("--") << path);
    if (!maker.waitForFinished(180000) || maker.exitStatus() != QProcess::NormalExit
        || maker.exitCode() != 0)
        return { };
    return path;
}

// The Xvfb frame buffer file ($REELMOND_FRAMEBUFFER, XWD), mapped: what the X server shows.
class FrameBuffer {
public:
    ~FrameBuffer()
    {
        if (m_map != MAP_FAILED)
            munmap(m_map, m_size);
    }
    bool Open()
    {
        const char* path = std::getenv("REELMOND_FRAMEBUFFER");
        const int fd = path ? open(path, O_RDONLY) : -1;
        if (fd < 0)
            return false;
        struct stat info { };
        if (fstat(fd, &info) == 0 && info.st_size > 100) {
            m_size = size_t(info.st_size);
            m_map = mmap(nullptr, m_size, PROT_READ, MAP_SHARED, fd, 0);
        }
        close(fd);
        if (m_map == MAP_FAILED)
            return false;
        // The header's fields are big-endian 32-bit words.
        const auto word = [this](size_t index) {
            const auto* bytes = static_cast<const unsigned char*>(m_map) + 4 * index;
            return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        };
        m_width = word(4);
        m_height = word(5);
        m_stride = word(12);
        m_start = word(0) + 12 * size_t(word(19));
        // 32 bits a pixel, least significant byte first (blue, green, red, unused).
        return word(11) == 32 && word(7) == 0 && m_start + size_t(m_stride) * m_height <= m_size;
    }
    QRgb Pixel(QPoint point) const
    {
        if (point.x() < 0 || point.y() < 0 || uint32_t(point.x()) >= m_width || uint32_t(point.y()) >= m_height)
            return 0;
        const auto* pixel = static_cast<const volatile unsigned char*>(m_map) + m_start
            + size_t(point.y()) * m_stride + size_t(point.x()) * 4;
        return qRgb(pixel[2], pixel[1], pixel[0]);
    }

private:
    void* m_map = MAP_FAILED;
    size_t m_size = 0;
    size_t m_start = 0;
    uint32_t m_width = 0, m_height = 0, m_stride = 0;
};

// "+" during a clip, as a user meets it: the key goes through the X server (XTest, from a thread
// of its own at a moment unrelated to the frame loop, as a hand presses), and the next clip's
// first frame is read from the screen (the Xvfb frame buffer file, polled). Each clip of the
// folder is one solid colour, so the screen tells them apart. Along the way the window notes
// when the key reaches it and when it paints the new clip's first frame, which splits the time
// into X delivery and waiting for the frame loop, the start of the next clip, and the paint
// reaching the screen. Presses presses, each nesting a playback in the real window; the
// process's resident memory while each level plays.
class SwitchProbe : public QObject {
public:
    SwitchProbe(ui::TfrmMain& form, std::vector<QRgb> colours) : m_form(form), m_colours(std::move(colours))
    {
        m_form.installEventFilter(this);
        m_form.TV->installEventFilter(this);
        const QPoint centre = m_form.TV->mapToGlobal(m_form.TV->rect().center());
        const qreal scale = m_form.devicePixelRatio();
        m_centre = QPoint(int(centre.x() * scale), int(centre.y() * scale));
    }
    ~SwitchProbe() override
    {
        m_stop = true;
        if (m_presser.joinable())
            m_presser.join();
    }

    struct Press {
        Clock::time_point sent, received, painted, shown;
    };
    std::vector<Press> presses;
    std::vector<double> levelRssMb; // at each depth, 1 first
    QString note;
    QEventLoop loop;

    void Start() { m_presser = std::thread([this] { PressKeys(); }); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const int press = m_pressed.load();
        if (press <= 0 || press > int(m_received.size()))
            return false;
        if (watched == &m_form && event->type() == QEvent::KeyPress
            && m_received[press - 1] == Clock::time_point { }) {
            m_received[press - 1] = Clock::now();
            m_oldFrame = m_form.TV->Frame().cacheKey();
        } else if (watched == m_form.TV && event->type() == QEvent::Paint
                   && m_received[press - 1] != Clock::time_point { }
                   && m_painted[press - 1] == Clock::time_point { }) {
            const QImage& frame = m_form.TV->Frame();
            if (!frame.isNull() && frame.cacheKey() != m_oldFrame)
                m_painted[press - 1] = Clock::now();
        }
        return false;
    }

private:
    // The presser thread: waits for each clip's first frame on the screen, lets it play, presses.
    void PressKeys()
    {
        Display* display = XOpenDisplay(nullptr);
        FrameBuffer screen;
        std::string failure;
        if (!display)
            failure = "no X connection for XTest";
        else if (!screen.Open())
            failure = "no frame buffer file ($REELMOND_FRAMEBUFFER)";
        std::mt19937 random(std::random_device {}());
        std::uniform_int_distribution<int> jitterUs(0, 40000); // one frame at 25 fps
        for (size_t level = 0; failure.empty() && level < m_colours.size(); ++level) {
            const auto sent = level > 0 ? presses[level - 1].sent : Clock::now();
            Clock::time_point shown;
            while (!m_stop && Clock::now() - sent < std::chrono::seconds(5)) {
                if (Similar(screen.Pixel(m_centre), m_colours[level])) {
                    shown = Clock::now();
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(250));
            }
            if (shown == Clock::time_point { }) {
                failure = level == 0 ? "the first clip never showed" : "no new clip after \"+\" " + std::to_string(level);
                break;
            }
            if (level > 0)
                presses[level - 1].shown = shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(LevelMs) + std::chrono::microseconds(jitterUs(random)));
            levelRssMb.push_back(ResidentMb("self"));
            if (level + 1 == m_colours.size())
                break;
            presses.push_back({ Clock::now(), { }, { }, { } });
            m_pressed = int(level + 1);
            TypeKey(display, XK_KP_Add);
        }
        // Esc ends the innermost playback; the levels unwind; the loop ends on the UI thread.
        if (display) {
            TypeKey(display, XK_Escape);
            XCloseDisplay(display);
        }
        QMetaObject::invokeMethod(this, [this, failure] {
            for (size_t i = 0; i < presses.size(); ++i) {
                presses[i].received = m_received[i];
                presses[i].painted = m_painted[i];
            }
            note = QString::fromStdString(failure);
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
        }, Qt::QueuedConnection);
    }
    static void TypeKey(Display* display, KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(display, symbol);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    }
    static bool Similar(QRgb a, QRgb b)
    {
        return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40
            && std::abs(qBlue(a) - qBlue(b)) < 40;
    }

    ui::TfrmMain& m_form;
    const std::vector<QRgb> m_colours;
    QPoint m_centre;
    std::thread m_presser;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_pressed { 0 };
    // Written by the UI thread, read after the presser is done.
    std::array<Clock::time_point, 16> m_received { };
    std::array<Clock::time_point, 16> m_painted { };
    qint64 m_oldFrame = 0;
};

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// One "+" press split into its stretches, in ms; empty where a moment was not seen.
struct SwitchTimes {
    std::optional<double> total;     // key sent -> first frame of the next clip on the screen
    std::optional<double> delivery;  // key sent -> the window's key event
    std::optional<double> start;     // the window's key event -> the first frame painted
    std::optional<double> toScreen;  // first frame painted -> on the screen
};

struct SwitchRun {
    std::vector<SwitchTimes> presses;
    std::optional<double> perLevelMb;
    QString note;
};

SwitchRun PressPlusDuringClips(platform::MediaStreamFactory& factory, const std::string& firstClip,
                               const std::vector<QRgb>& colours)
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
        SwitchProbe probe(form, colours);
        QTimer::singleShot(90000, &probe.loop, [&] {
            probe.note = QStringLiteral("timed out");
            probe.loop.quit();
        });
        ui::Guard([&] { form.PrepareFileList(firstClip); }); // arms the start timer
        probe.Start();
        probe.loop.exec();
        const auto known = [](Clock::time_point point) { return point != Clock::time_point { }; };
        for (const SwitchProbe::Press& press : probe.presses) {
            SwitchTimes times;
            if (known(press.shown))
                times.total = Ms(press.shown - press.sent);
            if (known(press.received))
                times.delivery = Ms(press.received - press.sent);
            if (known(press.received) && known(press.painted))
                times.start = Ms(press.painted - press.received);
            if (known(press.painted) && known(press.shown))
                times.toScreen = Ms(press.shown - press.painted);
            run.presses.push_back(times);
        }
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
    // The "+" runs step through a folder of SD clips, each one colour, so that the screen tells
    // which one shows.
    QDir().mkpath(dir.filePath(QStringLiteral("folder")));
    std::vector<QRgb> colours;
    for (int copy = 1; copy <= Presses + 1; ++copy) {
        const QColor colour = QColor::fromHsv((copy * 137) % 360, 200, 200);
        if (MakeBenchClip(dir.filePath(QStringLiteral("folder/%1.bin").arg(copy)), clips[0].size, colour).isEmpty()) {
            std::fprintf(stderr, "bench_playback: the \"+\" clips could not be made\n");
            return 1;
        }
        colours.push_back(colour.rgb());
    }
    const std::string firstCopy = QFile::encodeName(dir.filePath(QStringLiteral("folder/1.bin"))).toStdString();

    auto factory = platform::CreateGstMediaStreamFactory();
    std::vector<double> switchTotal, switchDelivery, switchStart, switchToScreen;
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
        for (int session = 0; session < SwitchSessions; ++session) {
            const SwitchRun switching = PressPlusDuringClips(*factory, firstCopy, colours);
            QStringList shown;
            for (const SwitchTimes& times : switching.presses) {
                for (const auto& [value, samples] :
                     { std::pair { times.total, &switchTotal }, std::pair { times.delivery, &switchDelivery },
                       std::pair { times.start, &switchStart }, std::pair { times.toScreen, &switchToScreen } }) {
                    if (value)
                        samples->push_back(*value);
                }
                shown << QStringLiteral("%1 (%2+%3+%4)")
                             .arg(Number(times.total, 0), Number(times.delivery, 0), Number(times.start, 0),
                                  Number(times.toScreen, 0));
            }
            if (switching.perLevelMb)
                perLevel.push_back(*switching.perLevelMb);
            if (!switching.note.isEmpty())
                switchNotes = switching.note;
            std::fprintf(stderr, "  \"+\" to first frame on screen, ms (delivery+start+to screen): %s; "
                                 "per nested level %s MB %s\n",
                         qPrintable(shown.join(QLatin1Char(' '))), qPrintable(Number(switching.perLevelMb, 1)),
                         qPrintable(switching.note));
        }
    }

    std::printf("\nReelmond against gst-play-1.0 and mpv, with sound (the test bed's null sink), %d "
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
    row(QStringLiteral("\"+\" through X -> next clip's first frame shown, ms"), Number(Median(switchTotal), 0),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
    row(QStringLiteral("  of which: key sent -> window's key event"), Number(Median(switchDelivery), 0),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
    row(QStringLiteral("  of which: key event -> first frame painted"), Number(Median(switchStart), 0),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
    row(QStringLiteral("  of which: painted -> on the screen"), Number(Median(switchToScreen), 0),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
    row(QStringLiteral("memory per suspended nested level, MB"), Number(Median(perLevel), 1),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));

    std::printf("\n\"+\": %zu presses in all, each typed through the X server (XTest) at a moment "
                "unrelated to the frames, until the next clip's colour is in the frame buffer; the three "
                "parts are medians of their own. Nested levels: VmRSS growth from 1 to %d levels, per level.\n",
                switchTotal.size(), Presses + 1);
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
