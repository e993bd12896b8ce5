#include "playback/Nesting.h"

#include "platform/MediaStream.h"

namespace playback {

namespace {
NestingLevel* innermost = nullptr;
int depth = 0;
} // namespace

int PlaybackDepth() { return depth; }

bool CanStartPlayback() { return depth < MaxNestedPlaybacks; }

NestingLevel::NestingLevel() : m_outer(innermost)
{
    innermost = this;
    ++depth;
    if (m_outer && m_outer->m_stream && !m_outer->m_suspended) {
        m_outer->m_stream->Suspend();
        m_outer->m_suspended = true;
    }
}

NestingLevel::~NestingLevel()
{
    innermost = m_outer;
    --depth;
}

void NestingLevel::ResumeIfSuspended()
{
    if (!m_suspended || !m_stream)
        return;
    m_suspended = false;
    m_stream->Resume();
}

} // namespace playback
