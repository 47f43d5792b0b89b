#pragma once

#include <QString>
#include <QStringList>

namespace lumeno {

// What the program's arguments ask of it. Qt's own options (-platform, -style...) are not among
// those it knows: QApplication takes them out of the arguments before these are read.
struct CommandLine
{
    enum class Action
    {
        // Start the tray program.
        Run,
        // Start a capture in the running program, or start it and capture once it is up.
        Capture,
        Help,
        // An argument the program does not know, told in `why`.
        Wrong
    };

    Action action = Action::Run;
    QString why;

    // The first argument is the program's name, as in QCoreApplication::arguments().
    static CommandLine parse(const QStringList &arguments);
    // One line, for a wrong command line.
    static QString usage();
    static QString help();
};

} // namespace lumeno
