/*
 * Writes each line as UTF-8 plus a newline to one stream and flushes it at once.
 */
#include "StandardOutput.h"

#include <cstdio>

namespace lumeno {

namespace {

void writeLine(const QString &line, std::FILE *stream)
{
    const QByteArray bytes = line.toUtf8();
    // Writing by size keeps any null character inside the line.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void printLine(const QString &line)
{
    writeLine(line, stdout);
}

void printErrorLine(const QString &line)
{
    writeLine(line, stderr);
}

} // namespace lumeno
