#pragma once

#include "KWinShot.h"

#include <chrono>

namespace lumeno::bench {

// KWin's screenshot call made alone: it returns once its picture is in hand.
class KWinRoundTrip
{
public:
    using Times = KWinShot::Times;

    // CaptureWorkspace at the screens' own resolution, without the cursor.
    static Times captureWorkspace(std::chrono::milliseconds timeout);
};

} // namespace lumeno::bench
