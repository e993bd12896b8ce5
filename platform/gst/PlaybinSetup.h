#pragma once

#include "platform/gst/GstPtr.h"
#include "platform/gst/GstStateChange.h"

#include <memory>

#include <string>
#include <vector>

// The playbin of one clip: its flags, and every change the viewer makes to GStreamer (the
// registry, playbin, the elements it and our outputs make, their timing, the streaming threads),
// in one list (PlaybinSetup.cpp: ElementChanges). GST_DEBUG=reelmond-changes:5 logs each as it
// is made, with its reason, the upstream fault and the version it was measured on.
namespace platform::gst {

// playbin's GstPlayFlags (the enum is not in a public header).
namespace play_flag {
constexpr guint Video = 0x1;
constexpr guint Audio = 0x2;
constexpr guint NativeAudio = 0x20;
constexpr guint NativeVideo = 0x40; // our own converter in the video sink, no second one
} // namespace play_flag

enum class SoundStream {
    Decoded, // played when an output is added
    Ignored, // neither parsed nor decoded: sound that cannot be decoded cannot fail the clip
};

// The list's changes for the whole process: once, after gst_init.
void SetUpMediaProcess();

// A new playbin that plays the picture only (SoundOutput adds sound), with the list's changes
// set up, never plugging the decoders left out; null when playbin is missing. threads, when
// given, is the pool its streaming threads come from (the bus's sync handler calls
// OnStreamStatus); otherwise GStreamer's own.
ElementPtr MakePlaybin(SoundStream sound, const std::vector<std::string>& leftOut = { },
                       GstTaskPool* threads = nullptr);

// The list's changes for an element of our own outputs (VideoOutput, SoundOutput), once made.
void SetUpOutputElement(GstElement* element);

void ChangePlayFlags(GstElement* playbin, guint add, guint remove);

// The sound branch of playbin has posted an error: the list's changes for that moment. Called by
// the bus's sync handler, in the thread that posts, before the branch's end of stream moves on.
void OnSoundBranchError(GstElement* playbin);

// A STREAM_STATUS message of playbin's, from the bus's sync handler (a task about to get its
// thread, when it is CREATE).
void OnStreamStatus(GstElement* playbin, GstMessage* message);

enum class Preroll {
    Ended,         // the pipeline has prerolled, or never began to
    MayBeUnderWay, // still opening: its outputs may still be being set up
};

// Takes playbin to NULL on the state-change pool once after has finished, first letting a
// preroll still under way end (the list's changes for going down); the change to NULL.
std::shared_ptr<StateChange> TakeDown(GstElement* playbin, Preroll preroll, std::shared_ptr<StateChange> after);

} // namespace platform::gst
