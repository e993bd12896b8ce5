#pragma once

#include "platform/LoopWake.h"
#include "platform/gst/GstPtr.h"
#include "platform/gst/PlaybinSetup.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// A pipeline's bus, the one reader of it: read on the UI thread, it says what happened and leaves
// what to do about it to the stream. Its sync handler, in the thread that posts, wakes the UI
// thread for an error and the end of a preroll, answers a sound branch's error at once
// (OnSoundBranchError) and a task about to get its thread (OnStreamStatus). A preparing
// pipeline's bus is read in its sync handler alone.
namespace platform::gst {

struct BusError {
    std::string text;
    bool fromSound = false; // posted by the sound's part of the pipeline
    // Posted by a decoder before its first output that another decoder could replace.
    std::optional<std::string> replaceableDecoder;
};

struct OpenNews {
    enum class Kind {
        Nothing,       // nothing within the wait
        Error,         // error
        Prerolled,     // the pipeline's asynchronous change (a preroll, a seek) has ended
        FirstPicture,  // the video output has its first picture
        MissingPlugin, // a stream has no decoder
    };
    Kind kind = Kind::Nothing;
    BusError error;
};

class BusReader {
public:
    // pipeline: outlives every post on the bus (the stream holds it).
    BusReader(GstElement* pipeline, std::shared_ptr<LoopWake> wake, SoundStream sound);
    // Read in the thread that posts only: every message is handed to onPost there, and ends
    // there (nothing reads the bus).
    BusReader(GstElement* pipeline, std::function<void(GstMessage*)> onPost);

    BusReader(const BusReader&) = delete;
    BusReader& operator=(const BusReader&) = delete;

    // The next message an open waits for, within timeout (0: among those posted).
    OpenNews NextForOpen(GstClockTime timeout);
    // The first error posted so far, the messages before it dropped; none when there is none.
    std::optional<BusError> TakeError();

private:
    BusError ErrorOf(GstMessage* message) const;

    GstElement* m_pipeline;
    BusPtr m_bus;
};

} // namespace platform::gst
