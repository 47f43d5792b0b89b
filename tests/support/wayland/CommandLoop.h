#pragma once

#include <cstdio>
#include <iostream>
#include <string>

namespace lumeno::test {

// How the input helpers of the Wayland suites take their commands: each argument from the first
// command on is run in turn, and the first that fails ends the program with status 1 and its
// reason on standard error; without any, commands are read from standard input, one a line,
// and each is answered with "ok" or "error: REASON" once run, so that a test can wait for it.
// run takes a command line and gives an empty string when done, else what was wrong.
template <typename Run>
int serveCommands(const char *program, int argc, char **argv, int firstCommand, Run &&run)
{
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

} // namespace lumeno::test
