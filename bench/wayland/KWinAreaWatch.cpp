/*
 * Polls a strip of KWin's composited workspace through repeated CaptureArea requests until its
 * look turns into the one awaited. waitFor() keeps up to three polls in flight, each of a
 * neighbouring one-pixel row, reads their answers in the order they were sent, and classifies each
 * picture with lookOf(). It reports the earliest answer that showed the wanted look, and the
 * latest earlier one that did not.
 */
#include "KWinAreaWatch.h"

#include "KWinShot.h"
#include "PixelColour.h"

#include <deque>
#include <memory>

namespace lumeno::bench {

using Clock = BenchClock::Clock;
using namespace std::chrono_literals;

namespace {

// Polls in flight at once, and the least time between two: a frame is 16.7 ms.
constexpr int kInFlight = 3;
constexpr auto kSpacing = 6ms;

Clock::time_point answeredAt(const KWinShot::Times &times)
{
    // The poll's answer time as a point on the bench clock: its start plus its answered
    // milliseconds.
    return times.start + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double, std::milli>(times.answered));
}

} // namespace

KWinAreaWatch::KWinAreaWatch(QRect row, std::uint32_t bare, std::uint32_t veiled)
    : m_row(row), m_bare(bare), m_veiled(veiled)
{
}

std::optional<KWinAreaWatch::Sighting> KWinAreaWatch::waitForChange(std::chrono::milliseconds timeout)
{
    return waitFor([](Look look) { return look != Look::bare; }, timeout);
}

std::optional<KWinAreaWatch::Sighting> KWinAreaWatch::waitForBare(std::chrono::milliseconds timeout)
{
    return waitFor([](Look look) { return look == Look::bare; }, timeout);
}

std::optional<KWinAreaWatch::Sighting>
KWinAreaWatch::waitFor(const std::function<bool(Look)> &wanted, std::chrono::milliseconds timeout)
{
    Sighting sighting;
    sighting.started = Clock::now();
    sighting.before = sighting.started;
    const Clock::time_point deadline = sighting.started + timeout;
    std::deque<std::unique_ptr<KWinShot>> flying;
    // Defaults to the clock's epoch, so the first poll goes out at once.
    Clock::time_point lastSent;
    std::optional<Clock::time_point> seen;
    // Once seen, the polls still in flight are heard out: one of them may have seen it earlier.
    while ((!seen || !flying.empty()) && Clock::now() < deadline) {
        if (!seen && int(flying.size()) < kInFlight && Clock::now() - lastSent >= kSpacing) {
            // The row offset cycles 0, 1, 2 by poll count, so polls in flight at the same time
            // never ask for the same area.
            const int y = m_row.y() + int(sighting.polls % kInFlight);
            flying.push_back(std::make_unique<KWinShot>(
                QStringLiteral("CaptureArea"),
                QVariantList{m_row.x(), y, uint(m_row.width()), 1u}, 5s));
            lastSent = Clock::now();
            ++sighting.polls;
        }
        // Until the oldest poll is in, or it is time to send the next one.
        BenchClock::waitUntil([&] { return !flying.empty() && flying.front()->finished(); },
                              kSpacing);
        // Answers are taken strictly in sending order: a later poll that has finished waits until
        // the one ahead of it is in.
        while (!flying.empty() && flying.front()->finished()) {
            const KWinShot::Times poll = flying.front()->times();
            flying.pop_front();
            if (!poll.ok) {
                // Any failed poll ends the watch; the polls still in flight are dropped with the
                // deque.
                m_error = poll.why;
                return std::nullopt;
            }
            const Look look = lookOf(poll.picture);
            // Among the polls that showed the wanted look, the one KWin answered earliest is kept,
            // even if it was taken from the queue after a later one.
            if (wanted(look) && (!seen || answeredAt(poll) < *seen)) {
                seen = answeredAt(poll);
                sighting.look = look;
            } else if (!wanted(look) && (!seen || answeredAt(poll) < *seen)) {
                sighting.before = std::max(sighting.before, answeredAt(poll));
            }
        }
    }
    // Once something has been seen, the deadline cuts short waiting for the polls still in flight,
    // and the sighting is still returned.
    if (!seen) {
        m_error = QStringLiteral("not seen within %1 ms").arg(timeout.count());
        return std::nullopt;
    }
    sighting.seen = *seen;
    return sighting;
}

KWinAreaWatch::Look KWinAreaWatch::lookOf(const QImage &picture) const
{
    bool allBare = true, allVeiled = true;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            allBare = allBare && PixelColour::near(p, m_bare);
            allVeiled = allVeiled && PixelColour::near(p, m_veiled);
        }
    // The bare test wins when both hold, so a picture with no pixels counts as bare.
    return allBare ? Look::bare : allVeiled ? Look::veiled : Look::other;
}

} // namespace lumeno::bench
