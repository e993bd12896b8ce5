// The frame scaler's time per frame: a decoded I420 picture (HD, PAL, and one already at the
// video area's size) stretched over the video area and converted to RGB, against libyuv's
// bilinear stretch and its fixed-point conversion of the same picture (the cheapest way there,
// measured in the same run). The thread's CPU time, so other work on the machine counts less;
// median of 9 rounds of 100 frames each. A benchmark, not a test.
//
// Run:  build/bench/bench_framescaler

#include "platform/FrameScaler.h"
#include "platform/gst/ScaledFrame.h"

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace gst = platform::gst;

namespace {

constexpr QSize Area(704, 480);
constexpr int Rounds = 9;
constexpr int FramesPerRound = 100;

// A frame of moving-picture-like content (gradients and a pattern), so no stage can take a
// shortcut on flat areas.
struct Frame {
    GstVideoInfo info { };
    GstBuffer* buffer = nullptr;
    GstVideoFrame frame { };

    Frame(QSize size, GstVideoColorMatrix matrix)
    {
        gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, guint(size.width()), guint(size.height()));
        info.colorimetry.matrix = matrix;
        info.colorimetry.range = GST_VIDEO_COLOR_RANGE_16_235;
        GstAllocationParams params { };
        params.align = 63;
        buffer = gst_buffer_new_allocate(nullptr, info.size, &params);
        gst_video_frame_map(&frame, &info, buffer, GST_MAP_READWRITE);
        for (int plane = 0; plane < 3; ++plane) {
            auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, plane));
            const int stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, plane);
            for (int y = 0; y < GST_VIDEO_FRAME_COMP_HEIGHT(&frame, plane); ++y)
                for (int x = 0; x < GST_VIDEO_FRAME_COMP_WIDTH(&frame, plane); ++x)
                    data[y * stride + x] = uint8_t(plane == 0 ? 16 + (x + y) % 220 + ((x / 3 + y / 5) & 7)
                                                              : 64 + (x * 3 + y * plane) % 128);
        }
    }
    ~Frame()
    {
        gst_video_frame_unmap(&frame);
        gst_buffer_unref(buffer);
    }
};

double ThreadMilliseconds()
{
    timespec now { };
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// CPU milliseconds per frame, the median of the rounds.
double Measure(const std::function<void()>& scale)
{
    std::vector<double> rounds;
    scale(); // set-up outside the measure
    for (int round = 0; round < Rounds; ++round) {
        const double start = ThreadMilliseconds();
        for (int i = 0; i < FramesPerRound; ++i)
            scale();
        rounds.push_back((ThreadMilliseconds() - start) / FramesPerRound);
    }
    std::nth_element(rounds.begin(), rounds.begin() + Rounds / 2, rounds.end());
    return rounds[Rounds / 2];
}

} // namespace

int main()
{
    gst_init(nullptr, nullptr);
    struct Case {
        const char* name;
        QSize size;
        GstVideoColorMatrix matrix;
    };
    const Case cases[] = { { "HD 1920x1080", { 1920, 1080 }, GST_VIDEO_COLOR_MATRIX_BT709 },
                           { "PAL 720x576", { 720, 576 }, GST_VIDEO_COLOR_MATRIX_BT601 },
                           { "area 704x480", Area, GST_VIDEO_COLOR_MATRIX_BT601 } };
    std::printf("%-14s %14s %16s %7s\n", "picture", "scaler CPU ms", "libyuv bilinear", "ratio");
    for (const Case& c : cases) {
        Frame frame(c.size, c.matrix);
        platform::FrameScaler scaler(Area);
        const double ours = Measure([&] { (void)gst::Scale(scaler, frame.frame); });

        std::vector<uint8_t> y(size_t(Area.width() * Area.height())), u(y.size() / 4), v(y.size() / 4),
            argb(y.size() * 4);
        const libyuv::YuvConstants* matrix = c.matrix == GST_VIDEO_COLOR_MATRIX_BT709 ? &libyuv::kYuvH709Constants
                                                                                      : &libyuv::kYuvI601Constants;
        const auto plane = [&frame](int index) {
            return static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame.frame, index));
        };
        const auto stride = [&frame](int index) { return GST_VIDEO_FRAME_COMP_STRIDE(&frame.frame, index); };
        const double reference = Measure([&] {
            libyuv::I420Scale(plane(0), stride(0), plane(1), stride(1), plane(2), stride(2), c.size.width(),
                              c.size.height(), y.data(), Area.width(), u.data(), Area.width() / 2, v.data(),
                              Area.width() / 2, Area.width(), Area.height(), libyuv::kFilterBilinear);
            libyuv::I420ToARGBMatrix(y.data(), Area.width(), u.data(), Area.width() / 2, v.data(), Area.width() / 2,
                                     argb.data(), Area.width() * 4, matrix, Area.width(), Area.height());
        });
        std::printf("%-14s %14.3f %16.3f %7.2f\n", c.name, ours, reference, ours / reference);
    }
    return 0;
}
