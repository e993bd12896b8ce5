#pragma once

#include "platform/gst/GstPtr.h"

// The playbin of one clip: its flags, and every change the viewer makes to the elements it
// makes, in one list (PlaybinSetup.cpp: ElementChanges).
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

// A new playbin that plays the picture only (SoundOutput adds sound), with the list's changes
// set up; null when playbin is missing.
ElementPtr MakePlaybin(SoundStream sound);

void ChangePlayFlags(GstElement* playbin, guint add, guint remove);

// The sound branch of playbin has posted an error: the list's changes for that moment. Called by
// the bus's sync handler, in the thread that posts, before the branch's end of stream moves on.
void OnSoundBranchError(GstElement* playbin);

} // namespace platform::gst
