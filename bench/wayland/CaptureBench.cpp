/*
 * Drives the rounds of a Wayland capture bench and gathers their figures; each bench supplies the
 * roads, the per-round record and the report through the virtual methods. run() calls setUp(),
 * then every warm-up and counted round through runRound(), calling record() after each, then
 * report(). The figures and parts that record() adds are kept here, and reportFigures() prints
 * them with the verdict against the target.
 */
#include "CaptureBench.h"

#include "BenchClock.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

namespace lumeno::bench {

void CaptureBench::say(const QString &line)
{
    // Flushed at once so lines appear as each round ends, even when output goes to a pipe.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString CaptureBench::loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first three fields of /proc/loadavg, the 1, 5 and 15 minute averages; "?" when it cannot
    // be read.
    return file.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
               : QStringLiteral("?");
}

void CaptureBench::sayFigure(const QString &label, const RoundStats &stats)
{
    say(label.leftJustified(44) + stats.summary());
}

void CaptureBench::addFigures(double shown, double baselineDone, double baselineAnswered)
{
    m_shown.add(shown);
    m_baselineDone.add(baselineDone);
    m_baselineAnswered.add(baselineAnswered);
    // The difference is taken within each round, so a slow round slows both sides alike.
    m_difference.add(shown - baselineDone);
}

void CaptureBench::addParts(const std::vector<std::pair<QString, double>> &parts)
{
    for (const auto &[label, ms] : parts) {
        // A linear search by label keeps the parts in the order they first appeared.
        auto part = std::find_if(m_parts.begin(), m_parts.end(),
                                 [&](const auto &p) { return p.first == label; });
        if (part == m_parts.end())
            part = m_parts.insert(m_parts.end(), {label, RoundStats()});
        part->second.add(ms);
    }
}

void CaptureBench::reportFigures(const QString &shown, const QString &baselineDone,
                                 const QString &baselineAnswered)
{
    sayFigure(shown, m_shown);
    sayFigure(baselineDone, m_baselineDone);
    sayFigure(baselineAnswered, m_baselineAnswered);
    sayFigure(QStringLiteral("each round's difference of the two"), m_difference);
    // The medians' difference, e.g. 72.3 ms shown minus 20.0 ms baseline gives 52.3, which meets
    // the 60 ms target.
    const double difference = m_shown.percentile(50) - m_baselineDone.percentile(50);
    say(QStringLiteral("difference of the medians: %1 ms; target %2 ms: %3")
            .arg(difference, 0, 'f', 1)
            .arg(kTargetMs)
            .arg(difference <= kTargetMs ? QStringLiteral("met") : QStringLiteral("missed")));
    say(QStringLiteral("\nwhere the capture's time goes:"));
    for (const auto &[label, stats] : m_parts)
        sayFigure(QStringLiteral("  ") + label, stats);
}

bool CaptureBench::runRound(bool baselineFirst, QString &why)
{
    if (baselineFirst && !baselineRoad(why))
        return false;
    if (!captureRoad(why))
        return false;
    BenchClock::pause(kRest);
    // With the baseline first the round is baseline, capture, rest; otherwise capture, rest,
    // baseline, which short-circuits in when baselineFirst is false. Either way a rest follows
    // each capture.
    return baselineFirst || baselineRoad(why);
}

int CaptureBench::run(const QString &name)
{
    QString why;
    if (!setUp(why)) {
        say(name + QStringLiteral(": ") + why);
        return 2;
    }
    say(QStringLiteral("== %1, %2 rounds after %3 warm-up, load average %4")
            .arg(desktop())
            .arg(m_options.rounds)
            .arg(m_options.warmup)
            .arg(loadAverage()));
    for (int i = 0; i < m_options.warmup + m_options.rounds; ++i) {
        // Odd rounds put the baseline first, so the two roads alternate from one round to the
        // next.
        if (!runRound(i % 2 == 1, why)) {
            say(QStringLiteral("round %1 failed: %2\n%3").arg(i).arg(why, programOutput()));
            return 1;
        }
        const bool counted = i >= m_options.warmup;
        // Warm-up and counted rounds are each numbered from 1: with 2 warm-up rounds, i = 0 and 1
        // are warm-up 1 and 2, and i = 2 is counted round 1.
        record(counted ? i - m_options.warmup + 1 : i + 1, counted);
    }
    say(QStringLiteral("\n== %1 rounds, load average now %2")
            .arg(m_options.rounds)
            .arg(loadAverage()));
    report();
    return 0;
}

} // namespace lumeno::bench
