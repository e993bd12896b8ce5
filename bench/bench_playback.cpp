// CPU cost of real-time clip playback through the media layer, shown in a 704 x 480 window
// the way the viewer shows it, against GStreamer decoding the same clip with nothing shown,
// and against ffplay and mpv showing it in a window of that size.
//
// Run it on a desktop or inside the test bed:  tests/testbed/testbed-run build/bench/bench_playback
// Every run is without sound (PULSE_SERVER points nowhere, the players get -an/--no-audio):
// a sound server's stalls would time the clip, and sound costs the same everywhere.

#include "platform/Errors.h"
#include "platform/GstMediaStream.h"
#include "platform/GstPtr.h"
#include "platform/MediaRuntime.h"
#include "platform/VideoDevice.h"
#include "ui/Application.h"
#include "ui/Guard.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr QSize VideoArea(704, 480);
constexpr double ClipSeconds = 10.0;

double Seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

double ProcessCpu()
{
    rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

struct Cost {
    std::optional<double> cpu; // CPU seconds for the whole clip; empty when it did not run
    double wall = 0;
    QString note;
};

// The viewer itself: its window, and PlayFile on the clip as the start timer would run it.
Cost PlayThroughViewer(platform::MediaStreamFactory& factory, const std::string& path)
{
    Cost cost;
    ui::TfrmMain form({ }, factory);
    ui::Guard([&] { form.FormCreate(); });
    form.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents();
    form.PrepareFileList(path);
    form.Timer1.stop();
    const double cpu = ProcessCpu();
    QElapsedTimer wall;
    wall.start();
    ui::Guard([&] { form.PlayFile(form.Position.FCurrentIndex); });
    cost.cpu = ProcessCpu() - cpu;
    cost.wall = double(wall.elapsed()) / 1000;
    form.hide();
    ui::Guard([&] { form.FormDestroy(); });
    return cost;
}

// The media layer's share alone: set-up, then pull until the end, nothing painted.
Cost PlayThroughLayer(platform::MediaStreamFactory& factory, const platform::VideoDevice& device,
                      const std::string& path)
{
    Cost cost;
    const double cpu = ProcessCpu();
    QElapsedTimer wall;
    wall.start();
    try {
        auto stream = factory.Create();
        stream->AddVideoStream(&device, VideoArea);
        try {
            stream->AddAudioStream();
        } catch (const platform::EOleSysError&) {
            // no sound output: plays silently, as intended here
        }
        stream->OpenFile(path);
        stream->PrepareVideo();
        stream->Run();
        int frames = 0;
        for (platform::FrameStatus status; (status = stream->Update()) != platform::FrameStatus::Ended;) {
            if (status == platform::FrameStatus::Late)
                continue;
            QCoreApplication::processEvents();
            ++frames;
        }
        stream->Stop();
        cost.note = QStringLiteral("%1 frames").arg(frames);
    } catch (const platform::Exception& error) {
        cost.note = QString::fromStdString(error.Message());
        return cost;
    }
    cost.cpu = ProcessCpu() - cpu;
    cost.wall = double(wall.elapsed()) / 1000;
    return cost;
}

// GStreamer alone: the clip's video decoded and timed by the clock, nothing converted or
// shown.
Cost DecodeOnly(const std::string& path)
{
    namespace gst = platform::gst;
    Cost cost;
    const double cpu = ProcessCpu();
    QElapsedTimer wall;
    wall.start();

    auto pipeline = gst::SinkFloating(gst_element_factory_make("playbin", nullptr));
    auto sink = gst::SinkFloating(gst_element_factory_make("fakesink", nullptr));
    GError* rawError = nullptr;
    gst::CharPtr uri(gst_filename_to_uri(path.c_str(), &rawError));
    gst::ErrorPtr error(rawError);
    if (!pipeline || !sink || !uri) {
        cost.note = QStringLiteral("cannot build the pipeline");
        return cost;
    }
    g_object_set(sink.get(), "sync", TRUE, nullptr);
    g_object_set(pipeline.get(), "uri", uri.get(), "video-sink", sink.get(), "flags", 0x1u, nullptr);
    gst::BusPtr bus(gst_element_get_bus(pipeline.get()));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    gst::MessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), GstClockTime((ClipSeconds + 30) * GST_SECOND),
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    if (!message || GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_EOS) {
        cost.note = message ? QStringLiteral("error") : QStringLiteral("timed out");
        return cost;
    }
    cost.cpu = ProcessCpu() - cpu;
    cost.wall = double(wall.elapsed()) / 1000;
    return cost;
}

// A player as a child process; its CPU time from wait4. Killed if it outlives the clip by
// far (a player that does not exit at the end).
Cost RunPlayer(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv = { })
{
    Cost cost;
    if (QStandardPaths::findExecutable(QString::fromStdString(arguments.front())).isEmpty()) {
        cost.note = QStringLiteral("not installed");
        return cost;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.insert(environment.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        cost.note = QString::fromLocal8Bit(std::strerror(spawned));
        return cost;
    }
    int status = 0;
    rusage usage { };
    bool killed = false;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            cost.note = QStringLiteral("wait failed");
            return cost;
        }
        if (!killed && wall.elapsed() > qint64((ClipSeconds + 30) * 1000)) {
            kill(pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    cost.wall = double(wall.elapsed()) / 1000;
    if (killed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        cost.note = killed ? QStringLiteral("did not end") : QStringLiteral("failed (status %1)").arg(status);
        return cost;
    }
    cost.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return cost;
}

QString MakeBenchClip(const QString& path, QSize size)
{
    // As the tests find it; from the source folder, tools/make-clip.
    QString tool = qEnvironmentVariable("REELMOND_MAKE_CLIP");
    if (tool.isEmpty())
        tool = QStringLiteral("tools/make-clip");
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    maker.start(tool, { QStringLiteral("--size"),
                        QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                        QStringLiteral("--length"), QString::number(ClipSeconds),
                        QStringLiteral("--picture"), QStringLiteral("moving"),
                        QStringLiteral("--tone"), QStringLiteral("440"), QStringLiteral("--"), path });
    if (!maker.waitForFinished(180000) || maker.exitStatus() != QProcess::NormalExit
        || maker.exitCode() != 0)
        return { };
    return path;
}

QString Figure(const Cost& cost)
{
    if (!cost.cpu)
        return QStringLiteral("-- (%1)").arg(cost.note);
    return QStringLiteral("%1  (wall %2 s)")
        .arg(*cost.cpu / ClipSeconds, 0, 'f', 3)
        .arg(cost.wall, 0, 'f', 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_playback needs a desktop: run it with tests/testbed/testbed-run\n");
        return 1;
    }
    // Timing without sound (see the top of the file).
    qputenv("PULSE_SERVER", "unix:/nonexistent/reelmond-bench");

    ui::Application application(argc, argv);
    platform::MediaRuntime media(argc, argv);
    auto device = platform::VideoDevice::Create();
    auto factory = platform::CreateGstMediaStreamFactory();

    QTemporaryDir dir;

    struct Clip {
        const char* name;
        QSize size;
    };
    const Clip clips[] = { { "SD 720x576", QSize(720, 576) }, { "HD 1920x1080", QSize(1920, 1080) } };
    const QString size = QStringLiteral("%1x%2").arg(VideoArea.width()).arg(VideoArea.height());

    std::printf("CPU seconds per second of clip, real-time playback without sound.\n"
                "Clips: MPEG-2 program streams with MP2 sound, %.0f s, moving test pattern "
                "(tools/make-clip --picture moving).\n\n",
                ClipSeconds);
    for (const Clip& clip : clips) {
        const QString path = MakeBenchClip(dir.filePath(QStringLiteral("%1.bin").arg(clip.size.width())), clip.size);
        if (path.isEmpty()) {
            std::printf("%s: the clip could not be made\n", clip.name);
            continue;
        }
        const std::string file = QFile::encodeName(path).toStdString();
        const std::string ffplayInput = "file:" + file;

        const Cost layer = PlayThroughViewer(*factory, file);
        const Cost layerOnly = PlayThroughLayer(*factory, *device, file);
        const Cost decode = DecodeOnly(file);
        const Cost ffplay = RunPlayer({ "ffplay", "-hide_banner", "-loglevel", "quiet", "-autoexit",
                                        "-an", "-x", "704", "-y", "480", ffplayInput });
        const Cost ffplaySoftware = RunPlayer({ "ffplay", "-hide_banner", "-loglevel", "quiet",
                                                "-autoexit", "-an", "-x", "704", "-y", "480",
                                                ffplayInput },
                                              { "SDL_RENDER_DRIVER=software" });
        const Cost mpv = RunPlayer({ "mpv", "--no-config", "--really-quiet", "--no-audio",
                                     "--geometry=" + size.toStdString(), "--keepaspect=no", "--",
                                     file });
        const Cost mpvX11 = RunPlayer({ "mpv", "--no-config", "--really-quiet", "--no-audio",
                                        "--geometry=" + size.toStdString(), "--keepaspect=no",
                                        "--vo=x11", "--", file });

        std::printf("%s\n", clip.name);
        const std::pair<const char*, const Cost*> rows[] = {
            { "reelmond (its window, PlayFile)", &layer },
            { "  media layer alone (no painting)", &layerOnly },
            { "GStreamer decode only", &decode },
            { "ffplay (default renderer)", &ffplay },
            { "ffplay (SDL software renderer)", &ffplaySoftware },
            { "mpv (default video output)", &mpv },
            { "mpv (--vo=x11)", &mpvX11 },
        };
        for (const auto& [label, cost] : rows)
            std::printf("  %-34s %s\n", label, qPrintable(Figure(*cost)));
        if (layer.cpu && decode.cpu)
            std::printf("  %-34s %.2f\n", "ratio to decode only", *layer.cpu / *decode.cpu);
        std::optional<double> best;
        for (const Cost* player : { &ffplay, &ffplaySoftware, &mpv, &mpvX11 }) {
            if (player->cpu && (!best || *player->cpu < *best))
                best = player->cpu;
        }
        if (layer.cpu && best)
            std::printf("  %-34s %.2f\n", "ratio to the best player", *layer.cpu / *best);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
