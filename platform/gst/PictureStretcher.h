#pragma once

#include "platform/gst/GstPtr.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

// Stretches decoded pictures (samples of I420) to RGB32, one after the other, on one thread that
// lives as long as the stretcher. The pictures made ahead of their clips are stretched here, not
// on the streaming threads that decoded them: those threads last one preparation each, and
// glibc gives each new thread one of its arenas (up to 16 on two cores), so the stretch's
// working memory (3 MB for SD's target, the picture's 1.35 MB besides) ended up held in every
// arena, 90 MB after a few dozen steps. Here it stays in one arena, and one resampler serves
// every picture of the same source layout instead of being made (1.5 to 3 ms) per picture.
namespace platform::gst {

class PictureStretcher {
public:
    PictureStretcher();
    // Drops the pictures still waiting, lets the one being stretched finish and ends the thread.
    ~PictureStretcher();
    PictureStretcher(const PictureStretcher&) = delete;
    PictureStretcher& operator=(const PictureStretcher&) = delete;

    // Any thread. On the stretcher's thread, in the order posted: when wanted() still answers
    // true, sample's picture stretched over size is handed to done (null when the sample holds
    // no I420 picture); otherwise neither is. The sample is let go on that thread.
    void Post(SamplePtr sample, QSize size, std::function<bool()> wanted,
              std::function<void(QImage)> done);

    struct Queue; // what the thread and the posters share

private:
    std::shared_ptr<Queue> m_queue;
};

} // namespace platform::gst
