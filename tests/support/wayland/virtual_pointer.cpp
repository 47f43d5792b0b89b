// A mouse for tests on wlroots compositors, through the virtual-pointer protocol: the headless
// session has no input devices, and no tool Debian ships speaks this protocol.
//
//   wayland-virtual-pointer WIDTH HEIGHT [COMMAND...]
//
// WIDTH and HEIGHT are the size of the compositor's output layout; positions are layout
// coordinates from its top-left corner. Each COMMAND argument is run in turn; without any,
// commands are read from standard input, one a line, and each is answered with "ok" (or
// "error: ...") once the compositor has taken all of it in, so that a test can wait for it:
//
//   sync                     nothing: answered once the device exists
//   move X Y                 absolute move
//   press [BUTTON]           BUTTON: left (default), right or middle
//   release [BUTTON]
//   click X Y [BUTTON]       move, press, release
//   drag X1 Y1 X2 Y2 STEPS   move, press, STEPS moves in even steps to X2 Y2, release
//
// One pointer device lives as long as the program: a client binds its wl_pointer once the seat
// gains the capability, so the device has to exist before the windows a test drives appear.
#include "CommandLoop.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <wayland-client.h>

namespace {

constexpr uint32_t kPressed = WL_POINTER_BUTTON_STATE_PRESSED;
constexpr uint32_t kReleased = WL_POINTER_BUTTON_STATE_RELEASED;

struct Globals
{
    wl_seat *seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *manager = nullptr;
};

void announce(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat =
            static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void withdraw(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistryListener = {announce, withdraw};

uint32_t now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return uint32_t(time.tv_sec * 1000 + time.tv_nsec / 1000000);
}

class Pointer
{
public:
    Pointer(wl_display *display, zwlr_virtual_pointer_v1 *pointer, uint32_t width, uint32_t height)
        : m_display(display), m_pointer(pointer), m_width(width), m_height(height)
    {
    }

    // Runs one command, given its first word and the rest; an empty string when done, else
    // what was wrong with it.
    std::string dispatch(const std::string &verb, std::istringstream &words)
    {
        long x = 0, y = 0, x2 = 0, y2 = 0, steps = 0;
        if (verb == "sync")
            return {};
        if (verb == "move" && words >> x >> y)
            return move(x, y);
        if (verb == "press" || verb == "release")
            return press(lumeno::test::buttonOf(words), verb == "press" ? kPressed : kReleased);
        if (verb == "click" && words >> x >> y) {
            std::string error = move(x, y);
            return error.empty() ? click(lumeno::test::buttonOf(words)) : error;
        }
        if (verb == "drag" && words >> x >> y >> x2 >> y2 >> steps && steps > 0)
            return drag(x, y, x2, y2, steps);
        return "cannot read the command";
    }

private:
    std::string move(long x, long y)
    {
        if (x < 0 || y < 0 || x > long(m_width) || y > long(m_height))
            return "the position lies outside the layout";
        zwlr_virtual_pointer_v1_motion_absolute(m_pointer, now(), uint32_t(x), uint32_t(y), m_width,
                                                m_height);
        zwlr_virtual_pointer_v1_frame(m_pointer);
        return {};
    }

    std::string press(const std::string &name, uint32_t state)
    {
        const std::optional<uint32_t> button = lumeno::test::buttonCode(name);
        if (!button)
            return "no such button: " + name;
        zwlr_virtual_pointer_v1_button(m_pointer, now(), *button, state);
        zwlr_virtual_pointer_v1_frame(m_pointer);
        return {};
    }

    std::string click(const std::string &button)
    {
        std::string error = press(button, kPressed);
        return error.empty() ? press(button, kReleased) : error;
    }

    // Each step reaches the compositor before the next, as a hand's moves would.
    std::string drag(long x1, long y1, long x2, long y2, long steps)
    {
        std::string error = move(x1, y1);
        if (error.empty())
            error = press("left", kPressed);
        for (long step = 1; step <= steps && error.empty(); ++step) {
            wl_display_roundtrip(m_display);
            error = move(x1 + (x2 - x1) * step / steps, y1 + (y2 - y1) * step / steps);
        }
        if (error.empty())
            error = press("left", kReleased);
        return error;
    }

    wl_display *m_display;
    zwlr_virtual_pointer_v1 *m_pointer;
    uint32_t m_width;
    uint32_t m_height;
};

} // namespace

int main(int argc, char **argv)
{
    const long width = argc >= 3 ? std::strtol(argv[1], nullptr, 10) : 0;
    const long height = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: wayland-virtual-pointer WIDTH HEIGHT [COMMAND...]\n");
        return 2;
    }
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland-virtual-pointer: cannot connect to the compositor\n");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.manager) {
        std::fprintf(stderr, "wayland-virtual-pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1 *device =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    wl_display_roundtrip(display);
    Pointer pointer(display, device, uint32_t(width), uint32_t(height));
    const int status =
        lumeno::test::serveCommands("wayland-virtual-pointer", argc, argv, 3, display, pointer);
    zwlr_virtual_pointer_v1_destroy(device);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
