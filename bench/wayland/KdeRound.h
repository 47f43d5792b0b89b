#pragma once

#include "BenchClock.h"
#include "BusTimeline.h"
#include "KWinAreaWatch.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace lumeno::bench {

// One capture through the program on KWin, its moments in ms from the desktop's press.
struct KdeRound
{
    double signalled = 0; // KWin's globalShortcutPressed to the program, on the bus
    double requested = 0; // the program's CaptureWorkspace call
    double answered = 0;  // KWin's answer to it
    double armLag = 0;    // from that answer until the polls began
    double shown = 0;     // the answer to the first poll that saw the overlay
    double notYet = 0;    // the answer to the last poll before it, which did not
    int polls = 0;
    int lostPresses = 0; // presses the program did not act on
    KWinAreaWatch::Look look = KWinAreaWatch::Look::bare; // the row when first seen
    QString whole; // what the whole workspace showed then

    // KWin's answer to the screenshot call of a program other than `self`, once the bus has
    // shown it.
    static std::optional<BusMessage> answerToProgram(const BusTimeline &bus, const QString &self);

    // The moments the polls saw and the bus stamped; false when the press's signal, the
    // program's request or KWin's answer went unseen.
    bool read(BenchClock::Clock::time_point start, const KWinAreaWatch::Sighting &sighting,
              const BusTimeline &bus, const QString &self);
    // The round's capture for its line.
    QString describe() const;
    // Where its time went, labelled.
    std::vector<std::pair<QString, double>> parts() const;
};

} // namespace lumeno::bench
