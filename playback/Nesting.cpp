#include "playback/Nesting.h"

namespace playback {

namespace {
NestingLevel* innermost = nullptr;
int depth = 0;
} // namespace

int PlaybackDepth() { return depth; }

bool AtNestingBound() { return depth >= MaxNestedPlaybacks; }

NestingLevel::NestingLevel() : m_outer(innermost)
{
    innermost = this;
    ++depth;
    if (m_outer) {
        // State NULL and unref: the interrupted pipeline's threads, buffers and sound go now.
        m_outer->m_stream.reset();
        m_outer->m_interrupted = true;
    }
}

NestingLevel::~NestingLevel()
{
    innermost = m_outer;
    --depth;
}

} // namespace playback
