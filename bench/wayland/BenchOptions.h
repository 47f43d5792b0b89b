#pragma once

#include <QString>
#include <QStringList>

namespace lumeno::bench {

// The command line the Wayland benches share:
//   [--rounds N] [--warmup N] [--program PATH] [--timeline]
struct BenchOptions
{
    int rounds = 20;
    int warmup = 2;
    QString program;       // the tray program under test
    bool timeline = false; // each round's moments, printed before its line

    static BenchOptions parse(const QStringList &arguments, const QString &defaultProgram);
};

} // namespace lumeno::bench
