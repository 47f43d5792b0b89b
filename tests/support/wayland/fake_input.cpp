// A mouse and a keyboard for tests on KWin, through KDE's fake-input protocol: KWin's virtual
// backend has no input devices, and the tools Debian ships that type or click (xdotool, wtype,
// ydotool) speak protocols KWin does not offer to clients or go through devices it does not read.
//
//   wayland-fake-input [COMMAND...]
//
// KWin hands the protocol only to a program whose desktop file lists org_kde_kwin_fake_input
// under X-KDE-Wayland-Interfaces, matched by the path of the running executable: write that
// file before this program starts. Positions are the compositor's logical coordinates from the
// top-left corner of its layout. Each COMMAND argument is run in turn; without any, commands are
// read from standard input, one a line, and each is answered with "ok" (or "error: ...") once the
// compositor has taken all of it in, so that a test can wait for it:
//
//   sync                     nothing: answered once the device exists
//   move X Y                 absolute move
//   press [BUTTON]           BUTTON: left (default), right or middle
//   release [BUTTON]
//   click X Y [BUTTON]       move, press, release
//   key COMBO                the keys of COMBO pressed in order and released in reverse: xkb
//                            keysym names joined by "+", with ctrl, alt, shift and super for the
//                            left modifiers ("ctrl+alt+k", "Escape")
//
// One device lives as long as the program: the seat has a pointer and a keyboard only while a
// device gives it them, and a client binds them when the seat gains them, so the device is best
// made before the windows a test drives appear, and kept until the test ends.
#include "CommandLoop.h"
#include "fake-input-client-protocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// keyboard_key and pointer_motion_absolute came with version 4 and 3.
constexpr uint32_t kVersion = 4;
constexpr uint32_t kPressed = WL_POINTER_BUTTON_STATE_PRESSED;
constexpr uint32_t kReleased = WL_POINTER_BUTTON_STATE_RELEASED;
// xkb numbers a key by its evdev code plus 8; the protocol takes the evdev code.
constexpr uint32_t kEvdevOffset = 8;

struct Globals
{
    org_kde_kwin_fake_input *input = nullptr;
    uint32_t version = 0;
};

void announce(void *data, wl_registry *registry, uint32_t name, const char *interface,
              uint32_t version)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0)
        return;
    globals->version = std::min(version, kVersion);
    globals->input = static_cast<org_kde_kwin_fake_input *>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, globals->version));
}

void withdraw(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistryListener = {announce, withdraw};

struct KeymapDeleter
{
    void operator()(xkb_keymap *keymap) const { xkb_keymap_unref(keymap); }
};

// Which key types a keysym, in the keymap KWin starts with when nothing configures another: the
// default rules' US layout.
class KeyTable
{
public:
    KeyTable()
    {
        xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (context) {
            m_keymap.reset(
                xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
            xkb_context_unref(context);
        }
    }

    // The evdev code of the key a name stands for; nothing for an unknown name.
    std::optional<uint32_t> code(const std::string &name) const
    {
        static const std::map<std::string, std::string> modifiers{
            {"ctrl", "Control_L"}, {"alt", "Alt_L"}, {"shift", "Shift_L"}, {"super", "Super_L"}};
        const auto modifier = modifiers.find(name);
        const std::string keysymName = modifier == modifiers.end() ? name : modifier->second;
        const xkb_keysym_t keysym = xkb_keysym_from_name(keysymName.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (keysym == XKB_KEY_NoSymbol || !m_keymap)
            return std::nullopt;
        for (xkb_keycode_t key = xkb_keymap_min_keycode(m_keymap.get());
             key <= xkb_keymap_max_keycode(m_keymap.get()); ++key) {
            const xkb_keysym_t *symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(m_keymap.get(), key, 0, 0, &symbols);
            for (int i = 0; i < count; ++i)
                if (symbols[i] == keysym)
                    return key - kEvdevOffset;
        }
        return std::nullopt;
    }

private:
    std::unique_ptr<xkb_keymap, KeymapDeleter> m_keymap;
};

class Device
{
public:
    Device(wl_display *display, org_kde_kwin_fake_input *input) : m_display(display), m_input(input)
    {
    }

    // Runs one command, given its first word and the rest; an empty string when done, else
    // what was wrong with it.
    std::string dispatch(const std::string &verb, std::istringstream &words)
    {
        long x = 0, y = 0;
        std::string combo;
        if (verb == "sync")
            return {};
        if (verb == "move" && words >> x >> y)
            return move(x, y);
        if (verb == "press" || verb == "release")
            return press(lumeno::test::buttonOf(words), verb == "press" ? kPressed : kReleased);
        if (verb == "click" && words >> x >> y) {
            std::string error = move(x, y);
            const std::string button = lumeno::test::buttonOf(words);
            if (error.empty())
                error = press(button, kPressed);
            return error.empty() ? press(button, kReleased) : error;
        }
        if (verb == "key" && words >> combo)
            return type(combo);
        return "cannot read the command";
    }

private:
    std::string move(long x, long y)
    {
        if (x < 0 || y < 0)
            return "the position lies outside the layout";
        org_kde_kwin_fake_input_pointer_motion_absolute(m_input, wl_fixed_from_int(int(x)),
                                                        wl_fixed_from_int(int(y)));
        return {};
    }

    std::string press(const std::string &name, uint32_t state)
    {
        const std::optional<uint32_t> button = lumeno::test::buttonCode(name);
        if (!button)
            return "no such button: " + name;
        org_kde_kwin_fake_input_button(m_input, *button, state);
        return {};
    }

    // Every key goes down before the first comes up, as a hand holds modifiers; each change
    // reaches the compositor before the next, so that none overtakes another.
    std::string type(const std::string &combo)
    {
        std::vector<uint32_t> codes;
        std::istringstream names(combo);
        for (std::string name; std::getline(names, name, '+');) {
            const std::optional<uint32_t> code = m_keys.code(name);
            if (!code)
                return "no such key: " + name;
            codes.push_back(*code);
        }
        if (codes.empty())
            return "no key given";
        for (const uint32_t code : codes)
            key(code, kPressed);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            key(*code, kReleased);
        return {};
    }

    void key(uint32_t code, uint32_t state)
    {
        org_kde_kwin_fake_input_keyboard_key(m_input, code, state);
        wl_display_roundtrip(m_display);
    }

    wl_display *m_display;
    org_kde_kwin_fake_input *m_input;
    KeyTable m_keys;
};

} // namespace

int main(int argc, char **argv)
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland-fake-input: cannot connect to the compositor\n");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.input || globals.version < kVersion) {
        std::fprintf(stderr,
                     "wayland-fake-input: the compositor offers this program no fake input "
                     "of version %u (is its desktop file there?)\n",
                     kVersion);
        return 1;
    }
    // KWin drops the input of a device that has not said who sends it.
    org_kde_kwin_fake_input_authenticate(globals.input, "wayland-fake-input", "test input");
    wl_display_roundtrip(display);
    Device device(display, globals.input);
    const int status =
        lumeno::test::serveCommands("wayland-fake-input", argc, argv, 1, display, device);
    org_kde_kwin_fake_input_destroy(globals.input);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
