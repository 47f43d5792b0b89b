/*
 * Keeps one pending wait: a steady run resets it to zero; each call returns it and doubles the
 * next, capped.
 */
#include "RestartBackoff.h"

#include <algorithm>

namespace lumeno {

std::chrono::milliseconds RestartBackoff::nextDelay(std::chrono::milliseconds ranFor)
{
    using namespace std::chrono_literals;
    if (ranFor >= kSteadyRun)
        m_next = 0ms;
    const std::chrono::milliseconds delay = m_next;
    // With 16 s returned, the next wait is min(32 s, 30 s) = 30 s.
    m_next = delay == 0ms ? kFirstDelay : std::min(delay * 2, kLongestDelay);
    return delay;
}

} // namespace lumeno
