#pragma once

#include "BenchClock.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct wl_display;
struct wl_shm;
struct zwlr_screencopy_manager_v1;

namespace lumeno::bench {

// Watches what a wlroots compositor (sway) puts on its outputs, as a user would see it: once
// armed, it copies a full-width row across the middle of every output from each frame the
// compositor commits, until every output shows the colour looked for in all of that row. Frames
// are stamped by the compositor with the time of the commit that put them on the output, so a
// sighting's time is the frame's own, not the time the copy reached this program.
//
// Unarmed it asks for nothing: a copy makes the compositor draw a frame, and the road being
// timed should not pay for frames nobody else needs. It runs on a thread of its own with a
// Wayland connection of its own, so a busy main thread delays no frame.
class ScreencopyWatch
{
public:
    // The colour, 0xRRGGBB, matched as PixelColour::near does.
    explicit ScreencopyWatch(std::uint32_t colour);
    ~ScreencopyWatch();
    ScreencopyWatch(const ScreencopyWatch &) = delete;
    ScreencopyWatch &operator=(const ScreencopyWatch &) = delete;

    // Connects to $WAYLAND_DISPLAY; false, with the reason, when the compositor offers no
    // screencopy or no output.
    bool start(QString &why);
    int outputCount() const;

    struct Sighting
    {
        BenchClock::Clock::time_point armed;
        // Per output, the commit of the first frame that showed the colour, and of the frame
        // copied before it that did not (the moment lies between the two).
        std::vector<BenchClock::Clock::time_point> shown;
        std::vector<BenchClock::Clock::time_point> before;
        int frames = 0; // copied since armed, over every output
    };
    // Begins a new watch from now; frames committed before this moment do not count.
    void arm();
    // Ends the watch: no more copies, and its sighting is forgotten.
    void disarm();
    // Once every output has shown the colour since arm().
    std::optional<Sighting> sighting() const;
    // Set when the connection failed or a copy could not be read.
    QString error() const;

    struct Output;

private:
    void run();
    void applyCommand();
    void request(Output &output);
    void frameReady(Output &output, BenchClock::Clock::time_point committed);
    bool showsColour(const Output &output) const;
    void fail(const QString &why);

    std::uint32_t m_colour;
    wl_display *m_display = nullptr;
    zwlr_screencopy_manager_v1 *m_manager = nullptr;
    wl_shm *m_shm = nullptr;
    std::vector<std::unique_ptr<Output>> m_outputs;
    std::thread m_thread;
    int m_wake = -1;
    std::atomic_bool m_stop{false};

    mutable std::mutex m_mutex; // guards what follows
    bool m_wantArmed = false;
    quint64 m_wantGeneration = 0;
    quint64 m_generation = 0;
    bool m_armed = false;
    BenchClock::Clock::time_point m_armedAt;
    int m_frames = 0;
    QString m_error;

    friend struct ScreencopyCallbacks;
};

} // namespace lumeno::bench
