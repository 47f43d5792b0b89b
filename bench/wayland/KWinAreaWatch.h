#pragma once

#include "BenchClock.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace lumeno::bench {

// Watches what KWin shows across the workspace, as a user would see it, through KWin's own
// screenshot of a row of it: KWin takes each from the next frame it composites and answers right
// after that frame is drawn. A poll takes a frame or two to come back, so several are in flight
// at once, sent a few milliseconds apart, each of a neighbouring row (KWin merges requests for
// the same area): every frame has one waiting. Rows keep each poll's reading cheap; each poll
// still makes KWin draw a frame, so the watch polls only while it is asked to.
class KWinAreaWatch
{
public:
    // The rows from `row` down, as many as polls fly at once. Colours are 0xRRGGBB, matched as
    // PixelColour::near does: the bare desktop, and the desktop under the overlay's veil.
    KWinAreaWatch(QRect row, std::uint32_t bare, std::uint32_t veiled);

    enum class Look
    {
        bare,   // every pixel of the area shows the bare desktop
        veiled, // every pixel shows it veiled
        other,  // anything else: a selection drawn over the plain desktop, say
    };
    struct Sighting
    {
        BenchClock::Clock::time_point started;
        // KWin's answer to the first poll that saw what was waited for, and to the last one
        // before it that did not (the frame lies between the two).
        BenchClock::Clock::time_point seen;
        BenchClock::Clock::time_point before;
        int polls = 0;
        Look look = Look::bare;
    };
    // Polls until the area shows something other than the bare desktop.
    std::optional<Sighting> waitForChange(std::chrono::milliseconds timeout);
    // Polls until the area shows the bare desktop again.
    std::optional<Sighting> waitForBare(std::chrono::milliseconds timeout);
    const QString &error() const { return m_error; }

    Look lookOf(const QImage &picture) const;

private:
    std::optional<Sighting> waitFor(const std::function<bool(Look)> &wanted,
                                    std::chrono::milliseconds timeout);

    QRect m_row;
    std::uint32_t m_bare;
    std::uint32_t m_veiled;
    QString m_error;
};

} // namespace lumeno::bench
