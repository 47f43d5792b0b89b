/*
 * Turns one round's sighting and the bus messages it recorded into milliseconds counted from the
 * start of the capture command. read() fills the fields and must succeed before describe() and
 * parts() mean anything.
 */
#include "SwayRound.h"

#include <algorithm>

namespace lumeno::bench {

bool SwayRound::read(BenchClock::Clock::time_point start,
                     const ScreencopyWatch::Sighting &sighting, const BusTimeline &bus,
                     const QString &self)
{
    // The output that showed the colour last sets shown and, at the same index, notYet: with shown
    // {120, 135}, the last is index 1 and spread is 15. The sighting always carries at least one
    // output.
    const auto last = std::max_element(sighting.shown.begin(), sighting.shown.end());
    const auto first = std::min_element(sighting.shown.begin(), sighting.shown.end());
    shown = BenchClock::ms(start, *last);
    notYet = BenchClock::ms(start, sighting.before[size_t(last - sighting.shown.begin())]);
    spread = BenchClock::ms(*first, *last);
    frames = sighting.frames;
    // Screenshot calls from self are skipped, and the answer must be a signal sent to the caller's
    // name; with no call found, the answer test matches nothing.
    const auto call = bus.first([&](const BusMessage &m) {
        return m.kind == BusMessage::Kind::call && m.member == QLatin1String("Screenshot") &&
               m.sender != self;
    });
    const auto answer = bus.first([&](const BusMessage &m) {
        return call && m.kind == BusMessage::Kind::signal && m.destination == call->sender;
    });
    if (!call || !answer)
        return false;
    requested = BenchClock::ms(start, call->at);
    answered = BenchClock::ms(start, answer->at);
    // Positive when the watch was armed after the portal's answer reached the bus.
    armLag = BenchClock::ms(answer->at, sighting.armed);
    return true;
}

QString SwayRound::describe() const
{
    return QStringLiteral("capture %1 ms (request %2, answer %3, frame before %4, outputs %5 "
                          "apart, %6 frames)")
        .arg(shown, 6, 'f', 1)
        .arg(requested, 5, 'f', 1)
        .arg(answered, 5, 'f', 1)
        .arg(notYet, 5, 'f', 1)
        .arg(spread, 5, 'f', 1)
        .arg(frames);
}

std::vector<std::pair<QString, double>> SwayRound::parts() const
{
    return {{QStringLiteral("command to the program's request"), requested},
            {QStringLiteral("request to the portal's answer"), answered - requested},
            {QStringLiteral("answer to both overlays shown"), shown - answered},
            {QStringLiteral("between the two outputs' overlays"), spread},
            {QStringLiteral("frame gap at the second overlay"), shown - notYet},
            {QStringLiteral("frames watched after the answer"), armLag}};
}

} // namespace lumeno::bench
