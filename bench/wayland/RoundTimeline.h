#pragma once

#include "BenchClock.h"
#include "BusTimeline.h"

#include <QString>
#include <utility>
#include <vector>

namespace lumeno::bench {

// The moments of one round, as the bench saw them, printed in order in milliseconds from the
// round's start (a bench's --timeline). A profiling build of the program under test may print
// lines "TRACE <CLOCK_MONOTONIC ms> <what>": those that fall within the round join the timeline,
// so the program's own steps line up with what the desktop did and showed.
class RoundTimeline
{
public:
    // The round's start, what started it, and the messages the bus monitor saw in the round.
    RoundTimeline(BenchClock::Clock::time_point start, const QString &what,
                  const std::vector<BusMessage> &messages);

    void add(BenchClock::Clock::time_point at, const QString &what);
    // Prints the moments with the program's own that fall within the round.
    void print(const QString &programOutput);

private:
    void addTraces(const QString &programOutput);

    BenchClock::Clock::time_point m_start;
    std::vector<std::pair<BenchClock::Clock::time_point, QString>> m_moments;
};

} // namespace lumeno::bench
