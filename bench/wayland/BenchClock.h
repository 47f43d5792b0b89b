#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <functional>

namespace lumeno::bench {

// One clock for every time a Wayland bench records: the steady clock, which glibc reads from
// CLOCK_MONOTONIC, the clock wlroots stamps its frames with. Times from other clocks (the wall
// clock dbus-monitor stamps messages with) are brought onto it.
struct BenchClock
{
    using Clock = std::chrono::steady_clock;

    static double ms(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    static Clock::time_point fromMonotonic(std::int64_t seconds, long nanoseconds)
    {
        return Clock::time_point(std::chrono::seconds(seconds) +
                                 std::chrono::nanoseconds(nanoseconds));
    }

    // The wall clock's offset is read once: a run lasts minutes, and a step of the wall clock
    // in between (NTP) would show as a jump of every later message, not go unseen.
    static Clock::time_point fromWallClock(std::int64_t seconds, long microseconds)
    {
        static const std::chrono::nanoseconds offset = [] {
            timespec wall{}, mono{};
            clock_gettime(CLOCK_REALTIME, &wall);
            clock_gettime(CLOCK_MONOTONIC, &mono);
            return std::chrono::seconds(wall.tv_sec - mono.tv_sec) +
                   std::chrono::nanoseconds(wall.tv_nsec - mono.tv_nsec);
        }();
        const auto wall = std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds);
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(wall - offset));
    }

    // Runs the event loop until the condition holds. Nothing is timed by this wait: the times
    // are taken where the events arrive, so a coarse wake-up costs no precision.
    static bool waitUntil(const std::function<bool()> &condition,
                          std::chrono::milliseconds timeout)
    {
        const QDeadlineTimer deadline(timeout);
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (condition() || deadline.hasExpired())
                loop.quit();
        });
        if (condition())
            return true;
        tick.start(1);
        loop.exec();
        return condition();
    }

    // Runs the event loop for this long.
    static void pause(std::chrono::milliseconds duration)
    {
        waitUntil([] { return false; }, duration);
    }
};

} // namespace lumeno::bench
