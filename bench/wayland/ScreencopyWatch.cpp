/*
 * Watches the compositor's outputs from a thread of its own that owns a separate Wayland
 * connection, copying one row from the middle of each output for every frame while armed. The main
 * thread only writes wishes under the mutex, through arm() and disarm(), and arm() wakes the
 * thread through an eventfd. On the thread, run() reads those wishes in applyCommand(), which
 * starts a new record when the generation has moved and then asks each output for a frame. Each
 * frame goes through buffer(), which copies it into shared memory, and ready(), which stamps it
 * with its commit time. frameReady() then records whether the row showed the colour and asks for
 * the next frame, and sighting() reads that record back under the mutex.
 */
#include "ScreencopyWatch.h"

#include "PixelColour.h"
#include "ScreencopyBuffer.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

namespace lumeno::bench {

using Clock = BenchClock::Clock;

// One output: its size, the frame being copied from it, the memory it is copied into, and what
// the watch has seen on it.
struct ScreencopyWatch::Output
{
    // The owner that the frame callbacks forward to; set before any listener is attached.
    ScreencopyWatch *watch = nullptr;
    wl_output *output = nullptr;
    // The current mode's size in pixels stays zero until the compositor sends a mode, and
    // request() skips an output while it is zero; scale() keeps the scale at 1 or more.
    int modeWidth = 0, modeHeight = 0, scale = 1;
    // The frame in flight, null when there is none; request() asks only while it is null, so each
    // output has at most one copy pending.
    zwlr_screencopy_frame_v1 *frame = nullptr;
    ScreencopyBuffer copy;
    // Commit times of the first frame since arming that showed the colour and of the latest frame
    // that did not; applyCommand() clears both for each new generation.
    std::optional<Clock::time_point> shown, before;

    // The frame is destroyed before the output it was taken from; the watch joins its thread
    // before clearing its outputs, so no callback can still reach them.
    ~Output()
    {
        if (frame)
            zwlr_screencopy_frame_v1_destroy(frame);
        if (output)
            wl_output_destroy(output);
    }
};

// The C callbacks of libwayland, forwarding to the watch.
struct ScreencopyCallbacks
{
    using Output = ScreencopyWatch::Output;

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
    {
        auto *watch = static_cast<ScreencopyWatch *>(data);
        if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            watch->m_shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
            // Version 1 has all the watch needs: a frame is copied as soon as its buffer is
            // described.
            watch->m_manager = static_cast<zwlr_screencopy_manager_v1 *>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            // Each output sits on the heap, so the address handed to its listeners stays put while
            // m_outputs grows.
            auto output = std::make_unique<Output>();
            output->watch = watch;
            // Version 2 brings the scale, which the region's logical size needs.
            output->output = static_cast<wl_output *>(
                wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
            // Its mode and scale events arrive in answer to this bind, which is why start() makes
            // a second roundtrip.
            wl_output_add_listener(output->output, &outputListener, output.get());
            watch->m_outputs.push_back(std::move(output));
        }
    }
    static void globalRemove(void *, wl_registry *, uint32_t) {}

    static void geometry(void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t,
                         const char *, const char *, int32_t)
    {
    }
    // Only the current mode sets the size; modes sent without WL_OUTPUT_MODE_CURRENT leave it as
    // it was.
    static void mode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height,
                     int32_t)
    {
        auto *output = static_cast<Output *>(data);
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            output->modeWidth = width;
            output->modeHeight = height;
        }
    }
    static void done(void *, wl_output *) {}
    // A factor of 0 or below becomes 1, so the division in request() stays positive and never
    // divides by zero.
    static void scale(void *data, wl_output *, int32_t factor)
    {
        static_cast<Output *>(data)->scale = std::max(1, factor);
    }
    static void name(void *, wl_output *, const char *) {}
    static void description(void *, wl_output *, const char *) {}

    // Buffer description of the frame; with version 1 the copy is asked for right here, and an
    // error goes through fail(), which keeps only the first reason.
    static void buffer(void *data, zwlr_screencopy_frame_v1 *frame, uint32_t format,
                       uint32_t width, uint32_t height, uint32_t stride)
    {
        auto *output = static_cast<Output *>(data);
        if (!ScreencopyBuffer::readable(format)) {
            output->watch->fail(QStringLiteral("frames come in a format the watch cannot read"));
            return;
        }
        if (!output->copy.prepare(output->watch->m_shm, format, width, height, stride)) {
            output->watch->fail(QStringLiteral("no memory to copy a frame into"));
            return;
        }
        // The memory is kept from frame to frame while the layout stays the same (see prepare()).
        zwlr_screencopy_frame_v1_copy(frame, output->copy.buffer());
    }
    static void flags(void *, zwlr_screencopy_frame_v1 *, uint32_t) {}
    // Commit time, with its seconds split across two 32-bit halves: a high half of 1 and a low
    // half of 5 give 4294967301 seconds.
    static void ready(void *data, zwlr_screencopy_frame_v1 *, uint32_t secondsHigh,
                      uint32_t secondsLow, uint32_t nanoseconds)
    {
        auto *output = static_cast<Output *>(data);
        const std::int64_t seconds = (std::int64_t(secondsHigh) << 32) | secondsLow;
        output->watch->frameReady(*output, BenchClock::fromMonotonic(seconds, long(nanoseconds)));
    }
    // The frame is cleared, so a later applyCommand() may ask this output again; the bench sees
    // the reason through error().
    static void failed(void *data, zwlr_screencopy_frame_v1 *)
    {
        auto *output = static_cast<Output *>(data);
        zwlr_screencopy_frame_v1_destroy(std::exchange(output->frame, nullptr));
        output->watch->fail(QStringLiteral("the compositor could not copy a frame"));
    }
    // Events of later versions than the one bound, never sent.
    static void damage(void *, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t, uint32_t, uint32_t)
    {
    }
    static void linuxDmabuf(void *, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t, uint32_t) {}
    static void bufferDone(void *, zwlr_screencopy_frame_v1 *) {}

    // Each listener lists its handlers in the protocol's event order, since libwayland calls them
    // by position; being static, they outlive every object listened to.
    static constexpr wl_registry_listener registryListener{global, globalRemove};
    static constexpr wl_output_listener outputListener{geometry, mode, done, scale, name,
                                                       description};
    static constexpr zwlr_screencopy_frame_v1_listener frameListener{
        buffer, flags, ready, failed, damage, linuxDmabuf, bufferDone};
};

ScreencopyWatch::ScreencopyWatch(std::uint32_t colour) : m_colour(colour) {}

// The stop flag is set before the wake, so run() sees it once poll returns; the join comes before
// anything the thread uses is destroyed.
ScreencopyWatch::~ScreencopyWatch()
{
    if (m_thread.joinable()) {
        m_stop = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    // Frames, outputs and globals are all destroyed before the display they belong to is
    // disconnected.
    m_outputs.clear();
    if (m_manager)
        zwlr_screencopy_manager_v1_destroy(m_manager);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_display)
        wl_display_disconnect(m_display);
    if (m_wake >= 0)
        close(m_wake);
}

// Until the thread starts, the calling thread is the one that dispatches; afterwards only run()
// touches the display.
bool ScreencopyWatch::start(QString &why)
{
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        why = QStringLiteral("no Wayland display to connect to");
        return false;
    }
    wl_registry *registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(registry, &ScreencopyCallbacks::registryListener, this);
    // The globals, then the outputs' modes.
    wl_display_roundtrip(m_display);
    // The first roundtrip brings the globals and binds the outputs; this second one brings each
    // output's mode and scale.
    wl_display_roundtrip(m_display);
    // Globals that appear after this point, such as a new output, are never seen.
    wl_registry_destroy(registry);
    if (!m_manager || !m_shm || m_outputs.empty()) {
        why = QStringLiteral("the compositor offers no screencopy, shared memory or output");
        return false;
    }
    // The eventfd adds up its writes and a single read empties it, so several arm() calls made
    // before the thread wakes are handled by one applyCommand().
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
    return true;
}

int ScreencopyWatch::outputCount() const
{
    return int(m_outputs.size());
}

// The new generation makes applyCommand() begin a fresh record: with 3 applied and 3 wanted, this
// asks for 4, and the thread then adopts 4. The write wakes a thread that may be waiting in poll
// indefinitely.
void ScreencopyWatch::arm()
{
    {
        const std::lock_guard lock(m_mutex);
        m_wantArmed = true;
        ++m_wantGeneration;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
}

// No wake is sent: the next frameReady() finds m_wantArmed false and asks for no more frames, and
// the changed generation makes sighting() return nothing from now on.
void ScreencopyWatch::disarm()
{
    const std::lock_guard lock(m_mutex);
    m_wantArmed = false;
    // What was seen belongs to the watch that ends here.
    ++m_wantGeneration;
}

// Returns nothing while the wanted generation is not yet applied or while any output has yet to
// show the colour; when an output's very first frame already showed it, before falls back to the
// moment of arming.
std::optional<ScreencopyWatch::Sighting> ScreencopyWatch::sighting() const
{
    const std::lock_guard lock(m_mutex);
    if (m_generation != m_wantGeneration)
        return std::nullopt;
    Sighting sighting{m_armedAt, {}, {}, m_frames};
    for (const auto &output : m_outputs) {
        if (!output->shown)
            return std::nullopt;
        sighting.shown.push_back(*output->shown);
        sighting.before.push_back(output->before.value_or(m_armedAt));
    }
    return sighting;
}

QString ScreencopyWatch::error() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}

// The first reason given is the one kept.
void ScreencopyWatch::fail(const QString &why)
{
    const std::lock_guard lock(m_mutex);
    if (m_error.isEmpty())
        m_error = why;
}

// Follows libwayland's read sequence: prepare a read, draining the queue of pending events until
// it can, send the queued requests, then poll both the display and the wake fd.
void ScreencopyWatch::run()
{
    pollfd fds[2] = {{wl_display_get_fd(m_display), POLLIN, 0}, {m_wake, POLLIN, 0}};
    while (!m_stop) {
        while (wl_display_prepare_read(m_display) != 0)
            wl_display_dispatch_pending(m_display);
        wl_display_flush(m_display);
        // When poll fails, for instance on EINTR, the read prepared above is cancelled before the
        // loop starts over.
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(m_display);
            continue;
        }
        // Every successful wl_display_prepare_read() is paired with exactly one read or one
        // cancel.
        if (fds[0].revents & POLLIN)
            wl_display_read_events(m_display);
        else
            wl_display_cancel_read(m_display);
        // The thread ends with a reason recorded, so sighting() can no longer complete and the
        // bench reports error().
        if (fds[0].revents & (POLLERR | POLLHUP) || wl_display_get_error(m_display)) {
            fail(QStringLiteral("the Wayland connection broke"));
            return;
        }
        wl_display_dispatch_pending(m_display);
        // Commands are applied only after the frames that are already due have been dispatched.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(m_wake, &count, sizeof count);
            applyCommand();
        }
    }
}

// Resets under the lock, then asks for frames after releasing it; only this thread writes m_armed,
// so reading it unlocked here is consistent.
void ScreencopyWatch::applyCommand()
{
    std::unique_lock lock(m_mutex);
    if (m_generation != m_wantGeneration) {
        m_generation = m_wantGeneration;
        // The moment of arming is stamped on this thread when the command is applied, not when
        // arm() was called; frameReady() ignores frames committed earlier.
        m_armedAt = Clock::now();
        m_frames = 0;
        for (const auto &output : m_outputs) {
            output->shown.reset();
            output->before.reset();
        }
    }
    m_armed = m_wantArmed;
    lock.unlock();
    if (m_armed)
        for (const auto &output : m_outputs)
            request(*output);
}

// The region is in logical coordinates: a 3840x2160 mode at scale 2 gives a row of 1920x1 at y
// 540, and so does 1920x1080 at scale 1.
void ScreencopyWatch::request(Output &output)
{
    if (output.frame || output.shown || output.modeWidth <= 0)
        return;
    const int width = output.modeWidth / output.scale;
    const int height = output.modeHeight / output.scale;
    // Without the cursor: the row is to show the overlay alone.
    output.frame = zwlr_screencopy_manager_v1_capture_output_region(
        m_manager, 0, output.output, 0, height / 2, width, 1);
    zwlr_screencopy_frame_v1_add_listener(output.frame, &ScreencopyCallbacks::frameListener,
                                          &output);
}

// The frame is destroyed first, so request() may ask for another, and the row is read before the
// lock is taken because the image is not shared state.
void ScreencopyWatch::frameReady(Output &output, Clock::time_point committed)
{
    zwlr_screencopy_frame_v1_destroy(std::exchange(output.frame, nullptr));
    const bool shows = showsColour(output);
    {
        const std::lock_guard lock(m_mutex);
        // Arming is worked out again here, so that a disarm, or a newer arm that applyCommand()
        // has not yet applied, ends this output's chain of requests.
        m_armed = m_wantArmed && m_generation == m_wantGeneration;
        // A frame committed before the watch began tells nothing of this watch.
        if (committed >= m_armedAt) {
            ++m_frames;
            // Only the first showing frame is kept, and after it request() stops asking this
            // output, so before remains the frame just ahead of it.
            if (shows && !output.shown)
                output.shown = committed;
            else if (!shows)
                output.before = committed;
        }
    }
    if (m_armed)
        request(output);
}

// Every pixel of the row must be near the colour: a single pixel that is off, or a copy with no
// image, gives false.
bool ScreencopyWatch::showsColour(const Output &output) const
{
    const QImage row = output.copy.image();
    if (row.isNull())
        return false;
    for (int x = 0; x < row.width(); ++x)
        if (!PixelColour::near(row.pixel(x, 0), m_colour))
            return false;
    return true;
}

} // namespace lumeno::bench
