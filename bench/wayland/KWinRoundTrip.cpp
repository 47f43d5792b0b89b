#include "KWinRoundTrip.h"

namespace lumeno::bench {

KWinRoundTrip::Times KWinRoundTrip::captureWorkspace(std::chrono::milliseconds timeout)
{
    KWinShot shot(QStringLiteral("CaptureWorkspace"), {}, timeout);
    // The shot ends itself at its timeout.
    BenchClock::waitUntil([&] { return shot.finished(); }, std::chrono::hours(1));
    return shot.times();
}

} // namespace lumeno::bench
