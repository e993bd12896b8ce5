#pragma once

#include <QtGlobal>

// How many of a clip's pictures a test lets go missing as late. A clip plays by the clock, and
// a loaded machine stalls the loop now and then: one in ten. The sanitizer build runs the
// program's own code two to three times slower (a check on every memory access), so a stretch
// that a release build plays in time (the first pictures after a change to HD) can fall behind
// there; it tests memory faults, not keeping time, and allows a quarter.
namespace testsupport {

#ifdef REELMOND_SANITIZE_BUILD
constexpr qsizetype LateShare = 4;
#else
constexpr qsizetype LateShare = 10;
#endif

inline qsizetype LatePicturesAllowed(qsizetype pictures)
{
    return pictures / LateShare;
}

} // namespace testsupport
