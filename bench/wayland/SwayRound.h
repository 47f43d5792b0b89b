#pragma once

#include "BenchClock.h"
#include "BusTimeline.h"
#include "ScreencopyWatch.h"

#include <QString>
#include <utility>
#include <vector>

namespace lumeno::bench {

// One capture through the program on sway, its moments in ms from `lumeno-ocr --capture`.
struct SwayRound
{
    double requested = 0; // the program's Screenshot request on the bus
    double answered = 0;  // the portal's Response to it on the bus
    double armLag = 0;    // from that answer until the frames were watched
    double shown = 0;     // the frame that showed the second overlay
    double notYet = 0;    // the frame before it on that output, which did not
    double spread = 0;    // between the two outputs' first frames
    int frames = 0;
    double covered = 0; // share of the layout veiled once both were seen

    // The moments the watch saw and the bus stamped, for the program other than `self`; false
    // when its request or the portal's answer went unseen.
    bool read(BenchClock::Clock::time_point start, const ScreencopyWatch::Sighting &sighting,
              const BusTimeline &bus, const QString &self);
    // The round's capture for its line.
    QString describe() const;
    // Where its time went, labelled.
    std::vector<std::pair<QString, double>> parts() const;
};

} // namespace lumeno::bench
