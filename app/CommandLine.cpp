/*
 * Turns the argument list into one action: a parse error or any positional argument gives Wrong
 * with a reason, --help wins over --capture, and no option leaves Run.
 */
#include "CommandLine.h"

#include <QCommandLineParser>

namespace lumeno {

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // As Qt's own options are spelt: -capture is --capture, never the letters c, a, p...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption capture(QStringLiteral("capture"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({capture, help});
    // parse, unlike process, neither prints nor exits: the error comes back as text for the
    // caller.
    if (!parser.parse(arguments))
        return {Action::Wrong, parser.errorText()};
    // A bare word such as "capture" without dashes is refused rather than ignored.
    if (const QStringList rest = parser.positionalArguments(); !rest.isEmpty())
        return {Action::Wrong, QStringLiteral("Unknown argument '%1'.").arg(rest.first())};
    if (parser.isSet(help))
        return {Action::Help, {}};
    if (parser.isSet(capture))
        return {Action::Capture, {}};
    // Default-constructed: Run with an empty reason.
    return {};
}

QString CommandLine::usage()
{
    return QStringLiteral("Usage: lumeno-ocr [--capture | --help]");
}

QString CommandLine::help()
{
    return usage() +
           QStringLiteral("\n"
                          "Lumeno OCR waits in the tray: capture a part of the screen, then "
                          "recognise and translate its text.\n"
                          "  --capture   start a capture in the running Lumeno OCR, or start it "
                          "and capture once it is up\n"
                          "  -h, --help  show this help");
}

} // namespace lumeno
