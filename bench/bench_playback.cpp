// The viewer against the players people already use, all with sound:
// - CPU seconds (user + system, the whole process from start to exit) per second of clip, for
//   an MPEG-2 SD and HD clip and the two HD broadcast formats (H.264 High 1080i TFF 8 Mbit/s
//   with MP2, HEVC Main 10 1080p25 4 Mbit/s with AAC, made by ffmpeg): the viewer as a user
//   starts it (the clip as its one argument), gst-play-1.0 with its sinks set as the viewer
//   shows a clip (scaled and converted to a 704 x 480 X window, pulsesink), mpv (--vo=x11
//   --ao=pulse, a 704 x 480 window) and VLC (X11 output, pulse, 704 x 480; it refuses root, so
//   it runs as nobody with a HOME of its own), each at its setting for the same picture
//   (interlaced material at the field rate by yadif), beside the decode limit (filesrc !
//   decodebin ! fakesink sync=false, as fast as it goes);
// - memory: anonymous memory (smaps_rollup: the heap, pictures and buffers the process holds
//   itself, not the shared library pages VmRSS counts too) 4 s in, VmRSS while the clip plays
//   (the largest reading from 5 to 8 s after the start) and the peak over the whole run;
// - the viewer's peak while stepping: 12 "+" 250 ms apart through a folder of these clips,
//   against the lightest peer's peak playing the heavier HD clip alone;
// - the time from "+" and "-" typed during a clip to the clip it asks for on the screen, as a
//   user meets it (the key through the X server, the frame read from the Xvfb frame buffer), at
//   a normal pace and in a quick series: the viewer with its neighbours' first pictures
//   prepared, the viewer without them (as it was before), and mpv's playlist-next and
//   playlist-prev on the same folder; the viewer's time split into its stretches, the memory
//   each suspended nested playback holds, the longest gap between frames while neighbours are
//   prepared, and the CPU one neighbour's first picture costs, from the real window driven in
//   this process.
// The runs are interleaved and the table shows their medians and the ratios to the peers. A
// benchmark, not a test: nothing fails on a number.
//
// Run:  bench/compare-players   (installs missing peers, builds, starts the test bed)
//  or:  tests/testbed/testbed-run build/bench/bench_playback [runs] [steps|players|peak]
//       (default 3 runs; "steps": the step figures alone; "players": the players' figures and
//       the stepping peak; "peak": the stepping peak alone)
// $REELMOND_BENCH_VIEWER names another viewer binary to measure as "reelmond" (an older build).
// It needs the test bed's desktop and sound server (Xvfb, a null sink).

#include "platform/MediaRuntime.h"
#include "platform/MediaStream.h"
#include "platform/GstMediaStream.h"
#include "platform/gst/FirstPicture.h"
#include "playback/PlaybackFlags.h"
#include "ui/Application.h"
#include "ui/FormLayout.h"
#include "ui/Guard.h"
#include "ui/MainForm.h"
#include "ui/VideoArea.h"

#include <gst/gst.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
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
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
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
// The stepping folder: "+" from the first clip to the last, then "-" back, ten of each per
// session.
constexpr int StepClips = 11;
constexpr double StepClipSeconds = 4.0;
// The normal pace: a key a second after the clip before showed (its memory read at each of
// the first nested levels). A quick series: a key 200 ms after it showed.
constexpr int NormalPauseMs = 1000;
constexpr int QuickPauseMs = 200;
// First pictures made in a row to find the CPU each costs.
constexpr int PreparingSamples = 10;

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

// What the process holds itself: its anonymous memory (heap, pictures, buffers), without the
// shared library pages VmRSS also counts; 0 when it cannot be read.
double AnonymousMb(const std::string& pid)
{
    std::ifstream rollup("/proc/" + pid + "/smaps_rollup");
    std::string line;
    const std::string field = "Anonymous:";
    while (std::getline(rollup, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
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
    double anonMb = 0;         // anonymous memory (smaps_rollup) at the first reading 4 s in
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
        if (elapsed >= 4.0 && cost.anonMb == 0)
            cost.anonMb = AnonymousMb(pidText);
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
QString MakeBenchClip(const QString& path, QSize size, QColor colour = { }, double seconds = ClipSeconds)
{
    QStringList arguments { QStringLiteral("--size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                            QStringLiteral("--length"), QString::number(seconds),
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

// The HD broadcast formats, as DVB-S2 and DVB-T2 carry them, in a transport stream: the moving
// test pattern, made by ffmpeg.
enum class Broadcast { H264Interlaced, Hevc10 };

QString MakeBroadcastClip(const QString& path, Broadcast format, double seconds = ClipSeconds)
{
    const QString length = QString::number(seconds);
    QStringList arguments { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                            QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-f"),
                            QStringLiteral("lavfi"), QStringLiteral("-i") };
    if (format == Broadcast::H264Interlaced) {
        // Made at 50 pictures a second and woven into 25 frames, top field first.
        arguments << QStringLiteral("testsrc2=s=1920x1080:r=50:d=%1,interlace=scan=tff").arg(length)
                  << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(length)
                  << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                  << QStringLiteral("veryfast") << QStringLiteral("-profile:v") << QStringLiteral("high")
                  << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-b:v")
                  << QStringLiteral("8M") << QStringLiteral("-maxrate") << QStringLiteral("8M")
                  << QStringLiteral("-bufsize") << QStringLiteral("8M") << QStringLiteral("-flags")
                  << QStringLiteral("+ilme+ildct") << QStringLiteral("-x264-params")
                  << QStringLiteral("tff=1:keyint=25:log-level=error") << QStringLiteral("-c:a")
                  << QStringLiteral("mp2") << QStringLiteral("-b:a") << QStringLiteral("192k");
    } else {
        arguments << QStringLiteral("testsrc2=s=1920x1080:r=25:d=%1").arg(length) << QStringLiteral("-f")
                  << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(length)
                  << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-preset")
                  << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p10le")
                  << QStringLiteral("-b:v") << QStringLiteral("4M") << QStringLiteral("-x265-params")
                  // x265's pools wait on each other on a busy machine; one thread takes as long.
                  << QStringLiteral("keyint=25:log-level=error:pools=none:frame-threads=1")
                  << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("128k");
    }
    arguments << QStringLiteral("-colorspace") << QStringLiteral("bt709") << QStringLiteral("-color_primaries")
              << QStringLiteral("bt709") << QStringLiteral("-color_trc") << QStringLiteral("bt709")
              << QStringLiteral("-color_range") << QStringLiteral("tv") << QStringLiteral("-f")
              << QStringLiteral("mpegts") << QStringLiteral("file:") + path;
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    maker.start(QStringLiteral("ffmpeg"), arguments);
    if (!maker.waitForFinished(600000) || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0)
        return { };
    return path;
}

// The decode limit: the clip decoded by decodebin into a fakesink as fast as it goes, in a
// process of its own (this program with "decode CLIP"); 0 when it played through.
int DecodeAlone(const char* path)
{
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch("filesrc name=source ! decodebin ! fakesink sync=false", &error);
    if (!pipeline) {
        g_clear_error(&error);
        return 1;
    }
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    g_object_set(source, "location", path, nullptr);
    gst_object_unref(source);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ended ? 0 : 1;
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

// Steps as a user meets them: each key goes through the X server (XTest, from a thread of its
// own at a moment unrelated to the frames, as a hand presses), and the clip it asks for is
// read from the screen (the Xvfb frame buffer file, polled). Each clip of the folder is one
// solid colour, so the screen tells them apart. The same presser drives the viewer and mpv.
struct StepPress {
    int key = 0; // +1 "+", -1 "-"
    Clock::time_point sent, shown;
    bool wrong = false; // another clip's colour showed before the one asked for
};

// The clips' channels are 0x60 apart, so a pixel within half of that of one colour in every
// channel is nearer to it than to any other. mpv's X11 output shows 0x20e080 as 0x47de80: a
// bound of 40 missed that clip now and then, and mpv's "-" series never started.
bool Similar(QRgb a, QRgb b)
{
    constexpr int Bound = 0x60 / 2;
    return std::abs(qRed(a) - qRed(b)) < Bound && std::abs(qGreen(a) - qGreen(b)) < Bound
        && std::abs(qBlue(a) - qBlue(b)) < Bound;
}

void TypeKey(Display* display, KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

// Waits for clip 0 on the screen at centre, then presses keys one by one, each pauseMs (and a
// jitter of up to a frame) after the clip before showed, until the clip it asks for shows (5 s
// at most). beforePress(i) runs just before press i is typed. Returns the presses made;
// failure says why it stopped early.
std::vector<StepPress> PressAndWatch(Display* display, const FrameBuffer& screen, QPoint centre,
                                     const std::vector<QRgb>& colours, const std::vector<int>& keys,
                                     int pauseMs, const std::atomic<bool>& stop, std::string& failure,
                                     const std::function<void(size_t)>& beforePress = { })
{
    std::vector<StepPress> presses;
    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> jitterUs(0, 40000); // one frame at 25 fps
    int position = 0;
    // Until clip index shows: true in wrong when a clip other than it and previous showed.
    const auto waitFor = [&](int index, int previous, Clock::time_point from, bool& wrong) {
        while (!stop && Clock::now() - from < std::chrono::seconds(5)) {
            const QRgb pixel = screen.Pixel(centre);
            if (Similar(pixel, colours[size_t(index)]))
                return Clock::now();
            for (size_t other = 0; other < colours.size(); ++other)
                if (int(other) != index && int(other) != previous && Similar(pixel, colours[other]))
                    wrong = true;
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        return Clock::time_point { };
    };
    bool ignored = false;
    if (waitFor(0, -1, Clock::now(), ignored) == Clock::time_point { }) {
        failure = "the first clip never showed";
        return presses;
    }
    for (size_t i = 0; i < keys.size() && !stop; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs) + std::chrono::microseconds(jitterUs(random)));
        const int next = std::clamp(position + keys[i], 0, int(colours.size()) - 1);
        if (beforePress)
            beforePress(i);
        StepPress press;
        press.key = keys[i];
        press.sent = Clock::now();
        TypeKey(display, keys[i] > 0 ? XK_KP_Add : XK_KP_Subtract);
        press.shown = waitFor(next, position, press.sent, press.wrong);
        presses.push_back(press);
        if (press.shown == Clock::time_point { }) {
            failure = "press " + std::to_string(i + 1) + " never brought its clip";
            break;
        }
        position = next;
    }
    return presses;
}

// The viewer's window driven in this process: along the way it notes when each key reaches it
// and when it paints the new clip's first frame, which splits the time into X delivery and
// waiting for the frame loop, the start of the next clip, and the paint reaching the screen;
// the process's resident memory at each of the first nested levels; and the times of the
// frames painted, for the longest gap between them while the neighbours are prepared.
class SwitchProbe : public QObject {
public:
    SwitchProbe(ui::TfrmMain& form, std::vector<QRgb> colours, std::vector<int> keys, int pauseMs)
        : m_form(form), m_colours(std::move(colours)), m_keys(std::move(keys)), m_pauseMs(pauseMs)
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
        StepPress step;
        Clock::time_point received, painted;
    };
    std::vector<Press> presses;
    std::vector<double> levelRssMb; // at each depth, 1 first
    std::vector<double> frameGapsMs; // between frames painted, from each clip's third on
    QString note;
    QEventLoop loop;

    void Start() { m_presser = std::thread([this] { PressKeys(); }); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const int press = m_pressed.load();
        if (watched == m_form.TV && event->type() == QEvent::Paint) {
            const QImage& frame = m_form.TV->Frame();
            if (!frame.isNull() && frame.cacheKey() != m_lastFrame) {
                m_lastFrame = frame.cacheKey();
                const auto now = Clock::now();
                if (press != m_framesOf) {
                    m_framesOf = press;
                    m_frames = 0;
                }
                if (++m_frames > 3)
                    frameGapsMs.push_back(Ms(now - m_lastFrameAt));
                m_lastFrameAt = now;
            }
        }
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
    static double Ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

    void PressKeys()
    {
        Display* display = XOpenDisplay(nullptr);
        FrameBuffer screen;
        std::string failure;
        std::vector<StepPress> steps;
        if (!display)
            failure = "no X connection for XTest";
        else if (!screen.Open())
            failure = "no frame buffer file ($REELMOND_FRAMEBUFFER)";
        else
            steps = PressAndWatch(display, screen, m_centre, m_colours, m_keys, m_pauseMs, m_stop, failure,
                                  [this](size_t i) {
                                      if (i < MemoryLevels)
                                          levelRssMb.push_back(ResidentMb("self"));
                                      m_pressed = int(i + 1);
                                  });
        // Esc ends the innermost playback; the levels unwind; the loop ends on the UI thread.
        if (display) {
            TypeKey(display, XK_Escape);
            XCloseDisplay(display);
        }
        QMetaObject::invokeMethod(this, [this, failure, steps] {
            for (size_t i = 0; i < steps.size() && i < m_received.size(); ++i)
                presses.push_back({ steps[i], m_received[i], m_painted[i] });
            note = QString::fromStdString(failure);
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
        }, Qt::QueuedConnection);
    }

    // Nested levels whose memory is read: the first few, below the nesting bound.
    static constexpr size_t MemoryLevels = 6;

    ui::TfrmMain& m_form;
    const std::vector<QRgb> m_colours;
    const std::vector<int> m_keys;
    const int m_pauseMs;
    QPoint m_centre;
    std::thread m_presser;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_pressed { 0 };
    // Written by the UI thread, read after the presser is done.
    std::array<Clock::time_point, 64> m_received { };
    std::array<Clock::time_point, 64> m_painted { };
    qint64 m_oldFrame = 0;
    qint64 m_lastFrame = 0;
    Clock::time_point m_lastFrameAt;
    int m_framesOf = -1;
    int m_frames = 0;
};

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// One step split into its stretches, in ms; empty where a moment was not seen.
struct SwitchTimes {
    int key = 0;
    bool wrong = false;
    std::optional<double> total;     // key sent -> first frame of the next clip on the screen
    std::optional<double> delivery;  // key sent -> the window's key event
    std::optional<double> start;     // the window's key event -> the first frame painted
    std::optional<double> toScreen;  // first frame painted -> on the screen
};

struct SwitchRun {
    std::vector<SwitchTimes> presses;
    std::optional<double> perLevelMb;
    std::vector<double> frameGapsMs;
    QString note;
};

const auto Known = [](Clock::time_point point) { return point != Clock::time_point { }; };

// The viewer in this process, stepping through the folder of firstClip; pictures, when given,
// makes the neighbours' first pictures ahead.
SwitchRun StepInViewer(platform::MediaStreamFactory& factory, platform::FirstPictureMaker* pictures,
                       const std::string& firstClip, const std::vector<QRgb>& colours,
                       const std::vector<int>& keys, int pauseMs)
{
    SwitchRun run;
    ui::TfrmMain form({ }, factory, pictures);
    ui::Guard([&] { form.FormCreate(); });
    form.show();
    form.activateWindow();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents();
    {
        SwitchProbe probe(form, colours, keys, pauseMs);
        QTimer::singleShot(180000, &probe.loop, [&] {
            probe.note = QStringLiteral("timed out");
            probe.loop.quit();
        });
        ui::Guard([&] { form.PrepareFileList(firstClip); }); // arms the start timer
        probe.Start();
        probe.loop.exec();
        for (const SwitchProbe::Press& press : probe.presses) {
            SwitchTimes times;
            times.key = press.step.key;
            times.wrong = press.step.wrong;
            if (Known(press.step.shown))
                times.total = Ms(press.step.shown - press.step.sent);
            if (Known(press.received))
                times.delivery = Ms(press.received - press.step.sent);
            if (Known(press.received) && Known(press.painted))
                times.start = Ms(press.painted - press.received);
            if (Known(press.painted) && Known(press.step.shown))
                times.toScreen = Ms(press.step.shown - press.painted);
            run.presses.push_back(times);
        }
        run.note = probe.note;
        run.frameGapsMs = probe.frameGapsMs;
        const auto& rss = probe.levelRssMb;
        if (rss.size() >= 2)
            run.perLevelMb = (rss.back() - rss.front()) / double(rss.size() - 1);
    }
    form.hide();
    ui::Guard([&] { form.FormDestroy(); });
    return run;
}

// The top-level window titled title (searched below root), or 0.
Window FindWindow(Display* display, Window root, const char* title)
{
    Window parent = 0, * children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = FindWindow(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// mpv on the same folder as a playlist, the same keys bound to playlist-next and
// playlist-prev, the same screen read at its window's centre.
SwitchRun StepInMpv(const std::vector<std::string>& clips, const std::vector<QRgb>& colours,
                    const std::vector<int>& keys, int pauseMs, const QString& inputConf)
{
    SwitchRun run;
    if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        run.note = QStringLiteral("mpv not installed");
        return run;
    }
    const char* title = "reelmond-bench-mpv";
    std::vector<std::string> arguments { "mpv", "--no-config", "--really-quiet", "--vo=x11", "--ao=pulse",
                                         "--geometry=704x480+40+40", "--keepaspect=no", "--keep-open=yes",
                                         "--force-window=yes", std::string("--title=") + title,
                                         "--input-conf=" + QFile::encodeName(inputConf).toStdString(), "--" };
    arguments.insert(arguments.end(), clips.begin(), clips.end());
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.note = QString::fromLocal8Bit(std::strerror(spawned));
        return run;
    }
    Display* display = XOpenDisplay(nullptr);
    FrameBuffer screen;
    std::string failure;
    Window window = 0;
    if (!display || !screen.Open()) {
        failure = "no X connection or frame buffer";
    } else {
        for (int tries = 0; tries < 200 && !window; ++tries) {
            window = FindWindow(display, DefaultRootWindow(display), title);
            XWindowAttributes attributes { };
            if (window && (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable))
                window = 0;
            if (!window)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!window)
            failure = "mpv's window never showed";
    }
    std::vector<StepPress> steps;
    if (window) {
        XWindowAttributes attributes { };
        XGetWindowAttributes(display, window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2,
                              attributes.height / 2, &x, &y, &child);
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        std::atomic<bool> stop { false };
        steps = PressAndWatch(display, screen, QPoint(x, y), colours, keys, pauseMs, stop, failure);
    }
    if (display)
        XCloseDisplay(display);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    for (const StepPress& step : steps) {
        SwitchTimes times;
        times.key = step.key;
        times.wrong = step.wrong;
        if (Known(step.shown))
            times.total = Ms(step.shown - step.sent);
        run.presses.push_back(times);
    }
    run.note = QString::fromStdString(failure);
    return run;
}

// CPU seconds this process has used so far (user + system, all threads).
double OwnCpu()
{
    rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// The CPU one neighbour's first picture costs: made count times, one after the other, with
// nothing else running; ms per picture.
std::optional<double> PreparingCpuMs(platform::FirstPictureMaker& pictures, const std::string& clip, int count)
{
    const double before = OwnCpu();
    int made = 0;
    for (int i = 0; i < count; ++i) {
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        auto job = pictures.Start(clip, QSize(704, 480), [&] { loop.quit(); });
        loop.exec();
        if (job->Poll() == platform::FirstPictureJob::State::Ready)
            ++made;
        job.reset(); // it goes down in the background, as in the viewer
    }
    // Their pipelines' way down counts too.
    QThread::msleep(500);
    if (made < count)
        return std::nullopt;
    return (OwnCpu() - before) * 1000.0 / count;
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

enum Player { Viewer, GstPlay, Mpv, Vlc, PlayerCount };
const char* const PlayerNames[] = { "reelmond", "gst-play-1.0", "mpv", "vlc" };
constexpr uid_t Nobody = 65534;

// The viewer built next to this benchmark (build/reelmond, build/bench/bench_playback), or the
// one $REELMOND_BENCH_VIEWER names.
std::string ViewerBinary()
{
    if (const QString other = qEnvironmentVariable("REELMOND_BENCH_VIEWER"); !other.isEmpty())
        return QFile::encodeName(other).toStdString();
    return QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/../reelmond")).toStdString();
}

// VLC 3.0 refuses to run as root: it runs as nobody, with a HOME of its own, and reaches the
// test bed's sound server through its socket, which (with the folders above it) is opened to
// others for the run. Returns the HOME, or empty when it cannot be set up.
std::string SetUpVlcUser(const QString& home)
{
    if (!QDir().mkpath(home + QStringLiteral("/run")))
        return { };
    const std::string path = QFile::encodeName(home).toStdString();
    if (chown(path.c_str(), Nobody, Nobody) != 0 || chown((path + "/run").c_str(), Nobody, Nobody) != 0)
        return { };
    chmod((path + "/run").c_str(), 0700);
    QString socket = qEnvironmentVariable("PULSE_SERVER");
    if (socket.startsWith(QStringLiteral("unix:")))
        socket.remove(0, 5);
    const std::string socketPath = QFile::encodeName(socket).toStdString();
    chmod(socketPath.c_str(), 0777);
    for (QDir dir = QFileInfo(socket).absoluteDir(); !dir.isRoot(); dir.cdUp()) {
        struct stat info { };
        const std::string folder = QFile::encodeName(dir.absolutePath()).toStdString();
        if (stat(folder.c_str(), &info) == 0)
            chmod(folder.c_str(), (info.st_mode & 07777) | S_IXOTH);
    }
    return path;
}

std::vector<std::string> PlayerCommand(Player player, const std::string& clip, bool interlaced,
                                       const std::string& vlcHome)
{
    switch (player) {
    case Viewer:
        return { ViewerBinary(), clip };
    case GstPlay:
        return { "gst-play-1.0", "--no-interactive", "-q",
                 interlaced ? "--videosink=deinterlace method=yadif fields=all ! videoscale ! videoconvert ! "
                              "video/x-raw,width=704,height=480 ! ximagesink"
                            : "--videosink=videoscale ! videoconvert ! video/x-raw,width=704,height=480 ! ximagesink",
                 "--audiosink=pulsesink", clip };
    case Vlc: {
        if (QStandardPaths::findExecutable(QStringLiteral("vlc")).isEmpty() || vlcHome.empty())
            return { "vlc" }; // not installed, or no user to run it as
        // setpriv and env exec VLC itself: the process measured is VLC's.
        std::vector<std::string> command { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env",
                                           "HOME=" + vlcHome, "XDG_RUNTIME_DIR=" + vlcHome + "/run",
                                           "vlc", "--intf=dummy", "--vout=xcb_x11", "--aout=pulse",
                                           "--play-and-exit", "--no-video-title-show", "--width=704",
                                           "--height=480" };
        if (interlaced)
            command.insert(command.end(), { "--deinterlace=1", "--deinterlace-mode=yadif2x" });
        command.push_back(clip);
        return command;
    }
    case Mpv:
    case PlayerCount:
        break;
    }
    std::vector<std::string> command { "mpv", "--no-config", "--really-quiet", "--vo=x11", "--ao=pulse",
                                       "--geometry=704x480", "--keepaspect=no" };
    if (interlaced)
        command.push_back("--deinterlace=yes");
    command.insert(command.end(), { "--", clip });
    return command;
}

// The viewer stepping as a user steps: started on the first clip of the folder, then count
// "+" typed through the X server stepMs apart once it shows; its peak resident memory (VmHWM)
// and anonymous memory 2 s after the last key, in MB. Empty when it could not be driven.
struct StepPeak {
    std::optional<double> peakMb, anonMb;
    QString open; // the folder's clips the viewer has open at the end: the one the keys reached
    QString note;
};

// The names of the files in folder that process pid has open.
QString OpenFilesIn(pid_t pid, const QString& folder)
{
    QStringList names;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(folder + QLatin1Char('/')))
            names << QFileInfo(target).fileName();
    }
    names.sort();
    names.removeDuplicates();
    return names.join(QLatin1Char(' '));
}

StepPeak StepThroughFolder(const std::string& firstClip, int count, int stepMs)
{
    StepPeak result;
    const std::string binary = ViewerBinary();
    std::vector<char*> argv { const_cast<char*>(binary.c_str()), const_cast<char*>(firstClip.c_str()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.note = QString::fromLocal8Bit(std::strerror(spawned));
        return result;
    }
    Display* display = XOpenDisplay(nullptr);
    Window window = 0;
    for (int tries = 0; display && tries < 200 && !window; ++tries) {
        window = FindWindow(display, DefaultRootWindow(display), ui::layout::Caption);
        XWindowAttributes attributes { };
        if (window && (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable))
            window = 0;
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (window) {
        // The clip starts half a second after the window shows; its neighbours are prepared
        // once it plays.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // Activated through the window manager, as a click would (xdotool takes the name as a
        // pattern): a focus set by XSetInputFocus alone did not reach the viewer's key handler.
        QProcess activate;
        activate.start(QStringLiteral("xdotool"), { QStringLiteral("search"), QStringLiteral("--name"),
                                                    QRegularExpression::escape(QString::fromLatin1(ui::layout::Caption)),
                                                    QStringLiteral("windowactivate"), QStringLiteral("--sync") });
        activate.waitForFinished(5000);
        for (int press = 0; press < count; ++press) {
            TypeKey(display, XK_KP_Add);
            std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const std::string pidText = std::to_string(pid);
        result.peakMb = StatusMb(pidText, "VmHWM:");
        result.anonMb = AnonymousMb(pidText);
        result.open = OpenFilesIn(pid, QFileInfo(QFile::decodeName(firstClip.c_str())).absolutePath());
    } else {
        result.note = QStringLiteral("the viewer's window never showed");
    }
    if (display)
        XCloseDisplay(display);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "decode") == 0)
        return DecodeAlone(argv[2]);
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::fprintf(stderr, "bench_playback needs the test bed's desktop and sound server: "
                             "run bench/compare-players, or tests/testbed/testbed-run %s\n", argv[0]);
        return 1;
    }
    ui::Application application(argc, argv);
    platform::MediaRuntime media(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    // "steps": the step figures alone, without the players' CPU and memory; "players": those
    // alone.
    const bool stepsOnly = argc > 2 && std::strcmp(argv[2], "steps") == 0;
    const bool playersOnly = argc > 2 && std::strcmp(argv[2], "players") == 0;
    // "peak": the stepping peak alone.
    const bool peakOnly = argc > 2 && std::strcmp(argv[2], "peak") == 0;

    QTemporaryDir dir;
    // Readable by VLC's user.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const std::string vlcHome = SetUpVlcUser(dir.filePath(QStringLiteral("vlc-home")));
    struct Clip {
        const char* label;
        QSize size;
        std::optional<Broadcast> broadcast; // MPEG-2 otherwise
        std::string path;
        std::vector<double> cpu[PlayerCount];
        std::vector<double> rss[PlayerCount];
        std::vector<double> anon[PlayerCount];
        std::vector<double> peak[PlayerCount];
        std::vector<double> decode;
        QString notes[PlayerCount];
    };
    Clip clips[] = { { "MPEG-2 SD 720x576 25 fps", QSize(720, 576), std::nullopt, { }, { }, { }, { }, { }, { }, { } },
                     { "MPEG-2 HD 1920x1080 25 fps", QSize(1920, 1080), std::nullopt, { }, { }, { }, { }, { }, { }, { } },
                     { "H.264 1080i TFF 8 Mbit/s, MP2", QSize(1920, 1080), Broadcast::H264Interlaced, { }, { }, { }, { }, { }, { }, { } },
                     { "HEVC Main 10 1080p25 4 Mbit/s, AAC", QSize(1920, 1080), Broadcast::Hevc10, { }, { }, { }, { }, { }, { }, { } } };
    for (Clip& clip : clips) {
        const QString path = clip.broadcast
            ? MakeBroadcastClip(dir.filePath(*clip.broadcast == Broadcast::Hevc10 ? QStringLiteral("hevc10.ts")
                                                                                  : QStringLiteral("h264i.ts")),
                                *clip.broadcast)
            : MakeBenchClip(dir.filePath(QStringLiteral("%1.bin").arg(clip.size.width())), clip.size);
        if (path.isEmpty()) {
            std::fprintf(stderr, "bench_playback: the %s clip could not be made\n", clip.label);
            return 1;
        }
        clip.path = QFile::encodeName(path).toStdString();
    }
    // The stepping peak's folder: the four kinds in turn, the heaviest first (the first clip
    // plays long enough for its neighbours to be prepared), 13 clips for 12 "+".
    QDir().mkpath(dir.filePath(QStringLiteral("mixed")));
    std::vector<std::string> mixedClips;
    for (int index = 0; index < 13; ++index) {
        const QString from = QFile::decodeName(clips[size_t(index + 2) % std::size(clips)].path.c_str());
        const QString to = dir.filePath(QStringLiteral("mixed/%1.%2").arg(index, 2, 10, QLatin1Char('0'))
                                            .arg(QFileInfo(from).suffix()));
        if (!QFile::copy(from, to)) {
            std::fprintf(stderr, "bench_playback: the stepping folder could not be made\n");
            return 1;
        }
        mixedClips.push_back(QFile::encodeName(to).toStdString());
    }
    std::vector<double> stepPeaks, stepAnon;
    QString stepPeakNote;
    // The steps go through a folder of SD clips, each one colour far from the others (every
    // channel 0x20, 0x80 or 0xe0), so that the screen tells which one shows.
    QDir().mkpath(dir.filePath(QStringLiteral("folder")));
    std::vector<QRgb> colours;
    std::vector<std::string> stepClips;
    for (int index = 1; index <= StepClips; ++index) {
        static constexpr int Levels[] = { 0x20, 0x80, 0xe0 };
        const QColor colour(Levels[index / 9 % 3], Levels[index / 3 % 3], Levels[index % 3]);
        const QString path = dir.filePath(QStringLiteral("folder/%1.bin").arg(index, 2, 10, QLatin1Char('0')));
        if (MakeBenchClip(path, clips[0].size, colour, StepClipSeconds).isEmpty()) {
            std::fprintf(stderr, "bench_playback: the stepping clips could not be made\n");
            return 1;
        }
        colours.push_back(colour.rgb());
        stepClips.push_back(QFile::encodeName(path).toStdString());
    }
    std::vector<int> keys(StepClips - 1, +1);
    keys.insert(keys.end(), StepClips - 1, -1);
    const QString inputConf = dir.filePath(QStringLiteral("mpv-input.conf"));
    {
        QFile conf(inputConf);
        if (!conf.open(QIODevice::WriteOnly) || conf.write("+ playlist-next\n- playlist-prev\n") < 0) {
            std::fprintf(stderr, "bench_playback: cannot write %s\n", qPrintable(inputConf));
            return 1;
        }
    }

    auto factory = platform::CreateGstMediaStreamFactory();
    auto pictures = platform::gst::CreateFirstPictureMaker();
    // The step figures: who (the viewer with its neighbours prepared, the viewer without, as it
    // was before, mpv), pace, key.
    enum Stepper { Prepared, Unprepared, MpvSteps, StepperCount };
    const char* const StepperNames[] = { "reelmond", "reelmond, nothing prepared", "mpv" };
    std::vector<double> stepTimes[StepperCount][2][2]; // [stepper][quick][key "-"]
    int wrongClips[StepperCount] = { };
    std::vector<double> switchDelivery, switchStart, switchToScreen, perLevel, frameGaps[2];
    QString switchNotes;
    const auto note = [&](const SwitchRun& switching, int stepper, bool quick) {
        QStringList shown;
        for (const SwitchTimes& times : switching.presses) {
            if (times.total)
                stepTimes[stepper][quick][times.key < 0].push_back(*times.total);
            wrongClips[stepper] += times.wrong;
            if (stepper == Prepared) {
                for (const auto& [value, samples] :
                     { std::pair { times.delivery, &switchDelivery }, std::pair { times.start, &switchStart },
                       std::pair { times.toScreen, &switchToScreen } }) {
                    if (value)
                        samples->push_back(*value);
                }
            }
            shown << QStringLiteral("%1%2").arg(times.key > 0 ? QLatin1Char('+') : QLatin1Char('-')).arg(Number(times.total, 0));
        }
        if (!switching.note.isEmpty())
            switchNotes += QStringLiteral("%1 (%2): %3. ").arg(QLatin1String(StepperNames[stepper]),
                                                              quick ? QStringLiteral("quick") : QStringLiteral("normal"),
                                                              switching.note);
        std::fprintf(stderr, "  %-27s %-6s ms: %s %s\n", StepperNames[stepper], quick ? "quick" : "normal",
                     qPrintable(shown.join(QLatin1Char(' '))), qPrintable(switching.note));
    };
    for (int run = 0; run < runs; ++run) {
        std::fprintf(stderr, "run %d of %d\n", run + 1, runs);
        for (Clip& clip : stepsOnly || peakOnly ? std::span<Clip>() : std::span<Clip>(clips)) {
            for (int turn = 0; turn < PlayerCount; ++turn) {
                const auto player = Player((turn + run) % PlayerCount); // each goes first in turn
                const bool interlaced = clip.broadcast == Broadcast::H264Interlaced;
                const ProcessCost cost = RunProcess(PlayerCommand(player, clip.path, interlaced, vlcHome),
                                                    player == Viewer ? Ending::Idle : Ending::Itself);
                if (cost.cpu) {
                    clip.cpu[player].push_back(*cost.cpu / ClipSeconds);
                    clip.rss[player].push_back(cost.rssMb);
                    clip.anon[player].push_back(cost.anonMb);
                    clip.peak[player].push_back(cost.peakMb);
                } else {
                    clip.notes[player] = cost.note;
                }
                std::fprintf(stderr, "  %-34s %-13s CPU %s s  anonymous %.0f MB, VmRSS %.0f MB, peak %.0f MB %s\n",
                             clip.label, PlayerNames[player], qPrintable(Number(cost.cpu, 2)), cost.anonMb,
                             cost.rssMb, cost.peakMb, qPrintable(cost.note));
            }
            if (clip.broadcast || clip.size.width() > 720) {
                const ProcessCost decode = RunProcess(
                    { QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(), "decode", clip.path },
                    Ending::Itself);
                if (decode.cpu)
                    clip.decode.push_back(*decode.cpu / ClipSeconds);
                std::fprintf(stderr, "  %-34s %-13s CPU %s s %s\n", clip.label, "decode limit",
                             qPrintable(Number(decode.cpu, 2)), qPrintable(decode.note));
            }
        }
        if (!stepsOnly) {
            const StepPeak peak = StepThroughFolder(mixedClips.front(), 12, 250);
            if (peak.peakMb) {
                stepPeaks.push_back(*peak.peakMb);
                stepAnon.push_back(*peak.anonMb);
            } else {
                stepPeakNote = peak.note;
            }
            std::fprintf(stderr, "  stepping peak: %s MB, anonymous after %s MB, open at the end: %s %s\n",
                         qPrintable(Number(peak.peakMb, 0)), qPrintable(Number(peak.anonMb, 0)),
                         qPrintable(peak.open), qPrintable(peak.note));
        }
        for (const bool quick : { false, true }) {
            if (playersOnly || peakOnly)
                break;
            const int pause = quick ? QuickPauseMs : NormalPauseMs;
            for (int turn = 0; turn < StepperCount; ++turn) {
                const auto stepper = Stepper((turn + run) % StepperCount);
                SwitchRun switching = stepper == MpvSteps
                    ? StepInMpv(stepClips, colours, keys, pause, inputConf)
                    : StepInViewer(*factory, stepper == Prepared ? pictures.get() : nullptr, stepClips.front(),
                                   colours, keys, pause);
                note(switching, stepper, quick);
                if (stepper == Prepared && !quick && switching.perLevelMb)
                    perLevel.push_back(*switching.perLevelMb);
                if (stepper != MpvSteps && !quick)
                    frameGaps[stepper].insert(frameGaps[stepper].end(), switching.frameGapsMs.begin(),
                                              switching.frameGapsMs.end());
            }
        }
    }
    std::optional<double> preparingMs[2];
    for (int size = 0; size < 2 && !playersOnly && !peakOnly; ++size)
        preparingMs[size] = PreparingCpuMs(*pictures, clips[size].path, PreparingSamples);

    std::printf("\nReelmond against gst-play-1.0, mpv and VLC, with sound (the test bed's null sink), %d "
                "interleaved runs, medians.\nClips: %.0f s, moving test pattern: MPEG-2 program streams with "
                "MP2 sound; H.264 and HEVC in transport streams. CPU: user + system of the whole process, start "
                "to exit, per second of clip. Interlaced material at the field rate: mpv --deinterlace=yes, VLC "
                "yadif2x, gst-play-1.0 deinterlace method=yadif. Decode limit: filesrc ! decodebin ! fakesink "
                "sync=false.\n\n",
                runs, ClipSeconds);
    std::printf("| %-52s | %8s | %12s | %8s | %8s | %8s | %-22s |\n", "Figure", "reelmond", "gst-play-1.0", "mpv",
                "vlc", "decode", "reelmond / peer");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(10, '-').c_str(),
                std::string(14, '-').c_str(), std::string(10, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(24, '-').c_str());
    const auto row = [](const QString& figure, const std::optional<double>* values, int decimals,
                        std::optional<double> decode, bool memory) {
        std::optional<double> best;
        for (int player = GstPlay; player < PlayerCount; ++player)
            best = Smaller(best, values[player]);
        std::printf("| %-52s | %8s | %12s | %8s | %8s | %8s | %-22s |\n", qPrintable(figure),
                    qPrintable(Number(values[Viewer], decimals)), qPrintable(Number(values[GstPlay], decimals)),
                    qPrintable(Number(values[Mpv], decimals)), qPrintable(Number(values[Vlc], decimals)),
                    qPrintable(decode ? Number(decode, decimals) : QString()),
                    qPrintable(Ratio(values[Viewer], best)
                               + (memory ? QStringLiteral(" (lightest peer)") : QStringLiteral(" (best peer)"))));
    };
    // The lightest peer's peak on the heavier HD broadcast clip: what the stepping peak is held to.
    std::optional<double> lightestPeak;
    for (int player = GstPlay; player < PlayerCount; ++player) {
        std::optional<double> heavier;
        for (const Clip& clip : clips) {
            if (const auto peak = Median(clip.peak[player]); clip.broadcast && peak)
                heavier = std::max(heavier.value_or(0), *peak);
        }
        lightestPeak = Smaller(lightestPeak, heavier);
    }
    for (const auto& [figure, member, decimals, memory] :
         { std::tuple { "CPU s per clip s", &Clip::cpu, 3, false },
           std::tuple { "anonymous MB 4 s in", &Clip::anon, 0, true },
           std::tuple { "VmRSS 5-8 s in, MB", &Clip::rss, 0, true },
           std::tuple { "peak resident MB", &Clip::peak, 0, true } }) {
        for (const Clip& clip : clips) {
            std::optional<double> values[PlayerCount];
            for (int player = 0; player < PlayerCount; ++player)
                values[player] = Median((clip.*member)[player]);
            row(QStringLiteral("%1, %2").arg(QLatin1String(figure), QLatin1String(clip.label)), values, decimals,
                member == &Clip::cpu ? Median(clip.decode) : std::nullopt, memory);
        }
    }
    std::printf("\n| %-60s | %22s |\n", "reelmond stepping: 12 \"+\" 250 ms apart, mixed folder", "median");
    std::printf("|%s|%s|\n", std::string(62, '-').c_str(), std::string(24, '-').c_str());
    std::printf("| %-60s | %22s |\n", "peak resident MB", qPrintable(Number(Median(stepPeaks), 0)));
    std::printf("| %-60s | %22s |\n", "anonymous MB 2 s after the last key", qPrintable(Number(Median(stepAnon), 0)));
    std::printf("| %-60s | %22s |\n", "lightest peer's peak, heavier HD broadcast clip alone, MB",
                qPrintable(Number(lightestPeak, 0)));
    if (!stepPeakNote.isEmpty())
        std::printf("Stepping peak: %s\n", qPrintable(stepPeakNote));
    if (playersOnly || peakOnly) {
        for (const Clip& clip : clips) {
            for (int player = 0; player < PlayerCount; ++player) {
                if (!clip.notes[player].isEmpty())
                    std::printf("%s, %s: %s\n", clip.label, PlayerNames[player], qPrintable(clip.notes[player]));
            }
        }
        return 0;
    }
    std::printf("\nSteps through a folder of %d one-colour SD clips, \"+\" to the last and \"-\" back, "
                "each key typed through the X server (XTest) at a moment unrelated to the frames, until "
                "the clip it asks for is in the frame buffer: median ms (presses).\nNormal pace: a key "
                "%d ms after the clip before showed; quick series: %d ms after. mpv: the same folder as "
                "its playlist, the same keys bound to playlist-next and playlist-prev.\n\n",
                StepClips, NormalPauseMs, QuickPauseMs);
    std::printf("| %-32s | %10s | %10s | %10s | %10s | %11s |\n", "Steps: key -> clip on screen", "+ normal",
                "- normal", "+ quick", "- quick", "wrong clip");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(34, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str(), std::string(12, '-').c_str(), std::string(12, '-').c_str(),
                std::string(13, '-').c_str());
    for (int stepper = 0; stepper < StepperCount; ++stepper) {
        QString cells[4];
        for (int quick = 0; quick < 2; ++quick)
            for (int minus = 0; minus < 2; ++minus)
                cells[quick * 2 + minus] = QStringLiteral("%1 (%2)")
                                               .arg(Number(Median(stepTimes[stepper][quick][minus]), 0))
                                               .arg(stepTimes[stepper][quick][minus].size());
        std::printf("| %-32s | %10s | %10s | %10s | %10s | %11d |\n", StepperNames[stepper], qPrintable(cells[0]),
                    qPrintable(cells[1]), qPrintable(cells[2]), qPrintable(cells[3]), wrongClips[stepper]);
    }
    std::printf("\n| %-60s | %22s |\n", "reelmond, stepping at the normal pace", "median");
    std::printf("|%s|%s|\n", std::string(62, '-').c_str(), std::string(24, '-').c_str());
    const auto line = [](const char* figure, const QString& value) {
        std::printf("| %-60s | %22s |\n", figure, qPrintable(value));
    };
    line("of a step: key sent -> window's key event, ms", Number(Median(switchDelivery), 0));
    line("of a step: key event -> first picture painted, ms", Number(Median(switchStart), 0));
    line("of a step: painted -> on the screen, ms", Number(Median(switchToScreen), 0));
    line("memory per suspended nested level, MB", Number(Median(perLevel), 1));
    for (int stepper : { Prepared, Unprepared }) {
        const std::vector<double>& gaps = frameGaps[stepper];
        const QString longest = gaps.empty() ? QStringLiteral("--")
                                             : QString::number(*std::max_element(gaps.begin(), gaps.end()), 'f', 0);
        const auto over = std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 80; });
        line(stepper == Prepared ? "longest gap between frames from a clip's 3rd frame, ms"
                                 : "  the same with nothing prepared, ms",
             QStringLiteral("%1 (%2 of %3 > 80)").arg(longest).arg(over).arg(gaps.size()));
    }
    line("CPU of one neighbour's first picture, SD, ms", Number(preparingMs[0], 1));
    line("CPU of one neighbour's first picture, HD, ms", Number(preparingMs[1], 1));
    std::printf("\nNested levels: VmRSS growth over the first levels, per level. The longest gap: between "
                "frames painted (25 fps: 40 ms a frame; in brackets how many gaps exceed two frames), over "
                "all normal-pace clips from each one's third frame, when the neighbours are prepared. A neighbour's first picture: made %d times in a row, nothing else running.\n",
                PreparingSamples);
    for (const Clip& clip : clips) {
        for (int player = 0; player < PlayerCount; ++player) {
            if (!clip.notes[player].isEmpty())
                std::printf("%s, %s: %s\n", clip.label, PlayerNames[player], qPrintable(clip.notes[player]));
        }
    }
    if (!switchNotes.isEmpty())
        std::printf("Steps: %s\n", qPrintable(switchNotes));
    return 0;
}
