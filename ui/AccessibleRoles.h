#pragma once

class QLabel;

namespace ui {

// Tells Qt's accessibility layer what the window's own widgets are, which it would otherwise
// report as unnamed fillers: the main window a frame (named by its caption), the video area an
// animation (named and described by the window), the first text line a notification. The
// window's buttons are pressed through their accessible action as a click would press them,
// but from the event loop: a playback or the Open dialog then runs after the screen reader has
// its answer, where Qt's own button would keep the reader waiting until the clip ends. Qt asks for these descriptions only while
// a screen reader is listening. Safe to call more than once.
void InstallAccessibleRoles();

// Has a screen reader speak the first text line now (a new clip plays): the line is a
// notification, and a notification is spoken when it shows.
void AnnounceNameLine(QLabel* line);

} // namespace ui
