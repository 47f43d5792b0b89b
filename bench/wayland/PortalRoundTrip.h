#pragma once

#include "BenchClock.h"

#include <QImage>
#include <QString>
#include <chrono>

namespace lumeno::bench {

// The desktop's Screenshot portal asked directly, as the program asks it: one non-interactive
// request with a handle token, its Response awaited, and the file it names read, removed and
// decoded by the program's own code.
class PortalRoundTrip
{
public:
    struct Times
    {
        bool ok = false;
        QString why;
        double answered = 0; // ms from the call to the Response signal
        double loaded = 0;   // ms from the call to the picture decoded
        QImage picture;
    };
    static Times take(std::chrono::milliseconds timeout);
};

} // namespace lumeno::bench
