#pragma once

#include "BenchOptions.h"
#include "RoundStats.h"

#include <QString>
#include <chrono>
#include <utility>
#include <vector>

namespace lumeno::bench {

// What both Wayland capture benches do with their two roads, the program's capture and the
// desktop's own screenshot that it waits for: warm-up rounds, then counted ones, the two roads
// taking turns at going first so that neither always runs in the other's wake.
class CaptureBench
{
public:
    explicit CaptureBench(BenchOptions options) : m_options(std::move(options)) {}
    virtual ~CaptureBench() = default;

    // Sets up, runs every round and reports; the exit status: 0, 1 when a round failed, 2 when
    // the session is not what the bench needs.
    int run(const QString &name);

    static void say(const QString &line);
    static QString loadAverage();

protected:
    virtual bool setUp(QString &why) = 0;
    // The desktop the run is on, for its first line.
    virtual QString desktop() const = 0;
    // One capture through the program until its overlays are seen, then ended again.
    virtual bool captureRoad(QString &why) = 0;
    // The desktop's own screenshot, alone.
    virtual bool baselineRoad(QString &why) = 0;
    // Prints the round's line and, when it counts, adds its figures and parts.
    virtual void record(int round, bool counted) = 0;
    // Reports the figures, then what else the run saw.
    virtual void report() = 0;
    // What the program printed, shown when a round fails.
    virtual QString programOutput() = 0;

    const BenchOptions &options() const { return m_options; }

    // A counted round's figures against the target: the program's road until its overlays were
    // seen, and the baseline's until its picture was in hand and until the desktop answered.
    void addFigures(double shown, double baselineDone, double baselineAnswered);
    // The parts of a counted capture's time, labelled; reported in the order they first came.
    void addParts(const std::vector<std::pair<QString, double>> &parts);
    // The figures under these labels, the difference of their medians against the target, and
    // where the capture's time went.
    void reportFigures(const QString &shown, const QString &baselineDone,
                       const QString &baselineAnswered);

private:
    bool runRound(bool baselineFirst, QString &why);
    static void sayFigure(const QString &label, const RoundStats &stats);

    // The overlays within this long of the desktop's own screenshot.
    static constexpr double kTargetMs = 60;
    // After a capture, so that the next road starts on a desktop at rest.
    static constexpr std::chrono::milliseconds kRest{300};

    BenchOptions m_options;
    RoundStats m_shown, m_baselineDone, m_baselineAnswered, m_difference;
    std::vector<std::pair<QString, RoundStats>> m_parts;
};

} // namespace lumeno::bench
