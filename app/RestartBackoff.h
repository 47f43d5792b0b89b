#pragma once

#include <chrono>

namespace lumeno {

// How long to wait before starting a child again that has ended: at once the first time, then
// 1, 2, 4 ... up to 30 s while it keeps ending soon after each start, so that a child that cannot
// live is not started again and again at full speed. A child that ran a while before it ended
// starts again at once.
class RestartBackoff
{
public:
    static constexpr std::chrono::milliseconds kFirstDelay{1000};
    static constexpr std::chrono::milliseconds kLongestDelay{30000};
    // A run at least this long was a healthy one: the waits start over.
    static constexpr std::chrono::milliseconds kSteadyRun{60000};

    // The wait before the next start of a child that ended after running for ranFor (zero for a
    // start that failed).
    std::chrono::milliseconds nextDelay(std::chrono::milliseconds ranFor);

private:
    std::chrono::milliseconds m_next{0};
};

} // namespace lumeno
