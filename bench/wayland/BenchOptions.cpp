/*
 * Turns the shared bench command line into BenchOptions, starting from the defaults and the given
 * program; the first argument, the program's own name, is skipped.
 */
#include "BenchOptions.h"

namespace lumeno::bench {

BenchOptions BenchOptions::parse(const QStringList &arguments, const QString &defaultProgram)
{
    BenchOptions options;
    options.program = defaultProgram;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &option = arguments[i];
        if (option == QLatin1String("--timeline")) {
            options.timeline = true;
            continue;
        }
        // Every option but --timeline takes the following argument as its value, so an unknown
        // option consumes one too, and an option left last without a value ends the reading.
        if (i + 1 == arguments.size())
            break;
        const QString &value = arguments[++i];
        if (option == QLatin1String("--rounds"))
            options.rounds = value.toInt();
        else if (option == QLatin1String("--warmup"))
            options.warmup = value.toInt();
        else if (option == QLatin1String("--program"))
            options.program = value;
    }
    return options;
}

} // namespace lumeno::bench
