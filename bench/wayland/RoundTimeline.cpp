/*
 * Collects the moments of one round, joins the TRACE lines that the program printed within it, and
 * prints them all sorted by time, in ms from the start.
 */
#include "RoundTimeline.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace lumeno::bench {

using Clock = BenchClock::Clock;

RoundTimeline::RoundTimeline(Clock::time_point start, const QString &what,
                             const std::vector<BusMessage> &messages)
    : m_start(start)
{
    add(start, what);
    // A reply has no member, so it is shown by the serial it answers. A message with no
    // destination, such as a broadcast signal, is shown with "*".
    for (const BusMessage &m : messages)
        add(m.at, QStringLiteral("bus: %1 %2 -> %3")
                      .arg(m.member.isEmpty() ? QStringLiteral("reply to %1").arg(m.replySerial)
                                              : m.member,
                           m.sender, m.destination.isEmpty() ? QStringLiteral("*") : m.destination));
}

void RoundTimeline::add(Clock::time_point at, const QString &what)
{
    m_moments.emplace_back(at, what);
}

void RoundTimeline::addTraces(const QString &programOutput)
{
    static const QRegularExpression trace(QStringLiteral("^TRACE (\\d+\\.\\d+) (.*)$"),
                                          QRegularExpression::MultilineOption);
    // The program's lines of this round: from its start to the last moment the bench saw.
    Clock::time_point end = m_start;
    for (const auto &moment : m_moments)
        end = std::max(end, moment.first);
    for (const QRegularExpressionMatch &m : trace.globalMatch(programOutput)) {
        const double ms = m.captured(1).toDouble();
        // The ms are taken as time since Clock's epoch, so they line up with the bench's moments
        // only if Clock counts from the same origin as the program's clock.
        const auto at = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(ms)));
        if (at >= m_start && at <= end)
            add(at, QStringLiteral("program: ") + m.captured(2));
    }
}

void RoundTimeline::print(const QString &programOutput)
{
    addTraces(programOutput);
    // A stable sort keeps moments with the same time in the order they were added, so the start
    // stays first.
    std::stable_sort(m_moments.begin(), m_moments.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[at, what] : m_moments)
        std::printf("    %8.1f  %s\n", BenchClock::ms(m_start, at), qPrintable(what));
    std::fflush(stdout);
}

} // namespace lumeno::bench
