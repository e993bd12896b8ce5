/*
 * Answers the help and version requests, which main handles before Qt starts, so the value
 * returned here becomes the exit code of the process. The help is one raw string literal written
 * out unchanged, and the version line is joined from adjacent literals at compile time, which
 * requires REELMOND_VERSION to be a string literal.
 */
#include "app/Information.h"

#include <cstdio>

namespace app {

namespace {

// Line breaks and indentation in here reach the terminal as they stand. The exit codes listed at
// the end must stay in step with what main and PrintInformation return.
constexpr char Usage[] = R"(Usage: reelmond [--] [CLIP]
Plays video clips, picture and sound, in a window shaped like a television set.

With one CLIP (by default a .bin file holding MPEG-2 video), the viewer plays it half a
second after the window appears; Previous and Next then step through the clips of its
folder that share its extension. With no CLIP, or with more than one, the window opens with
nothing playing and the Open button chooses a clip.

Options:
  --             end of options: the argument after it is a clip, even if it begins with "-"
  --help         display this help and exit
  --version      output version information and exit

Keys and mouse:
  Esc            stops the playing clip; with nothing playing, closes the viewer
  +, -           Next, Previous
  drag           moves the set by its housing; it is kept on the primary display
  click          on the screen shows the viewer's name and version
  drop           a clip file dropped onto the window plays as if chosen by Open

While a clip plays, the screen saver and display blanking are held off (through the
desktop's org.freedesktop.ScreenSaver service, when there is one).

The viewer keeps no settings and writes no files.

Exit status:
  0    the viewer ran and ended: its window was closed, by the user or by SIGTERM, SIGINT
       or SIGHUP (which close it the ordinary way), whatever error boxes it showed
  1    the viewer could not run at all: no display could be opened (the reason goes to
       standard error); or this text could not be written
)";

} // namespace

int PrintInformation(platform::Request request)
{
    if (request == platform::Request::Help)
        std::fputs(Usage, stdout);
    else if (request == platform::Request::Version)
        std::fputs("reelmond " REELMOND_VERSION "\n", stdout);
    // Output to stdout is buffered, so a failed write, to a full disk for example, may surface
    // only at this flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace app
