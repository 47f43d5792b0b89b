#pragma once

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <wayland-client.h>

namespace lumeno::test {

// Runs one command line: device.dispatch takes its first word and a stream of the rest, and
// gives an empty string when done, else what was wrong. Done only once the compositor has taken
// all of it in, so that "ok" means the input arrived.
template <typename Device>
std::string runCommandLine(wl_display *display, Device &device, const std::string &line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::string error = device.dispatch(verb, words);
    if (error.empty() && wl_display_roundtrip(display) < 0)
        error = "the compositor closed the connection";
    return error;
}

// How the input helpers of the Wayland suites take their commands: each argument from the first
// command on is run in turn, and the first that fails ends the program with status 1 and its
// reason on standard error; without any, commands are read from standard input, one a line,
// and each is answered with "ok" or "error: REASON" once run, so that a test can wait for it.
template <typename Device>
int serveCommands(const char *program, int argc, char **argv, int firstCommand, wl_display *display,
                  Device &device)
{
    const auto run = [display, &device](const std::string &line) {
        return runCommandLine(display, device, line);
    };
    for (int i = firstCommand; i < argc; ++i)
        if (const std::string error = run(std::string(argv[i])); !error.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", program, argv[i], error.c_str());
            return 1;
        }
    if (argc > firstCommand)
        return 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string error = run(line);
        std::cout << (error.empty() ? "ok" : "error: " + error) << std::endl;
    }
    return 0;
}

// The button a command ends with, left when it names none.
inline std::string buttonOf(std::istringstream &words)
{
    std::string button;
    return words >> button ? button : "left";
}

// The evdev code of a button the commands name: left, right or middle; nothing for another name.
inline std::optional<uint32_t> buttonCode(const std::string &name)
{
    static const std::map<std::string, uint32_t> buttons{
        {"left", 0x110}, {"right", 0x111}, {"middle", 0x112}}; // BTN_LEFT, ...
    const auto button = buttons.find(name);
    return button == buttons.end() ? std::nullopt : std::optional(button->second);
}

} // namespace lumeno::test
