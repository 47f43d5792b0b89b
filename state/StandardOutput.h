#pragma once

#include <QString>

namespace lumeno {

// Writes one plain line to standard output and flushes it, so that a reader of the program's
// output (a terminal, a test) sees it at once. The line must not hold an address, a key or a
// secret.
void printLine(const QString &line);

// The same on standard error, for what keeps the program from starting at all: a wrong argument,
// no display to show its windows on.
void printErrorLine(const QString &line);

} // namespace lumeno
