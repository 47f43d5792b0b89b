/*
 * Drives and reads the X session for the tests by running command-line tools as child processes
 * and parsing their text output. run() and runForBytes() are the only route to the tools: each
 * waits up to 30 s and yields nothing on failure, which callers turn into empty results.
 * describe() and search() turn xdotool's window ids into X11Window values with root geometry from
 * xwininfo, and visibleWindows(), visibleWindowNamed() and frameOf() build on them. waitUntil() is
 * the polling loop every test uses, and it processes Qt events between tries.
 */
#include "X11Session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

namespace lumeno::e2e {

// A timeout, a crash and a non-zero exit all give nullopt, so callers cannot tell them apart;
// output is read only once the process has finished.
std::optional<QByteArray> runForBytes(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

std::optional<QString> run(const QString &program, const QStringList &arguments)
{
    const std::optional<QByteArray> output = runForBytes(program, arguments);
    return output ? std::optional(QString::fromUtf8(*output)) : std::nullopt;
}

void xdotool(const QStringList &arguments)
{
    // EXPECT rather than ASSERT: a failed tool run marks the test as failed but lets it go on.
    EXPECT_TRUE(run(QStringLiteral("xdotool"), arguments))
        << "xdotool " << arguments.join(' ').toStdString();
}

void click(const QPoint &at, int button)
{
    // Two separate xdotool runs: the pointer is moved first, so the click lands at that root
    // position.
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    xdotool({"click", QString::number(button)});
}

void key(const QString &keys)
{
    xdotool({"key", keys});
}

QString clipboardText()
{
    // An empty string when xclip fails, so callers can compare the text without checking for
    // failure.
    return run(QStringLiteral("xclip"), {"-selection", "clipboard", "-o"}).value_or(QString());
}

namespace {

// A window that vanishes between the search and these calls makes a tool fail, and it is then
// dropped from the results.
std::optional<X11Window> describe(const QString &id)
{
    const auto name = run(QStringLiteral("xdotool"), {"getwindowname", id});
    // xwininfo, not xdotool: xdotool adds the window manager's frame offset to a decorated
    // window's position once too often.
    const auto info = run(QStringLiteral("xwininfo"), {"-id", id});
    if (!name || !info)
        return std::nullopt;
    // DotMatchesEverything lets the pattern run across xwininfo's lines in order; the optional
    // minus sign allows windows that lie partly off screen.
    static const QRegularExpression pattern(
        QStringLiteral("Absolute upper-left X: +(-?\\d+).*Absolute upper-left Y: +(-?\\d+).*"
                       "Width: (\\d+).*Height: (\\d+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto match = pattern.match(*info);
    if (!match.hasMatch())
        return std::nullopt;
    return X11Window{id, name->trimmed(),
                     QRect(match.captured(1).toInt(), match.captured(2).toInt(),
                           match.captured(3).toInt(), match.captured(4).toInt())};
}

std::vector<X11Window> search(const QStringList &criteria)
{
    std::vector<X11Window> windows;
    const auto ids =
        run(QStringLiteral("xdotool"), QStringList{"search", "--onlyvisible"} + criteria);
    if (!ids)
        return windows;
    // Each id costs two more tool runs, so the time taken grows with the number of matching
    // windows.
    for (const QString &id : ids->split('\n', Qt::SkipEmptyParts))
        if (auto window = describe(id))
            windows.push_back(*window);
    return windows;
}

} // namespace

QRect frameOf(const X11Window &window)
{
    // xwininfo, for xdotool counts a decorated window's offset in its frame twice.
    const QString info = run(QStringLiteral("xwininfo"), {"-id", window.id}).value_or(QString());
    // A missing label yields 0, so when xwininfo fails the result is an empty rectangle at the
    // origin.
    const auto number = [&](const QString &label) {
        const QRegularExpression pattern(QRegularExpression::escape(label) +
                                         QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    const QRect client(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                       number("Width"), number("Height"));
    const auto extents = run(QStringLiteral("xprop"), {"-id", window.id, "_NET_FRAME_EXTENTS"});
    static const QRegularExpression pattern(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    const auto match = pattern.match(extents.value_or(QString()));
    if (!match.hasMatch())
        return client;
    // _NET_FRAME_EXTENTS lists left, right, top, bottom, while QMargins takes left, top, right,
    // bottom, hence captures 1, 3, 2, 4. With extents 1, 1, 20, 4, a 300 by 150 client at (50, 80)
    // becomes a 302 by 174 frame at (49, 60); without extents the client rectangle is returned.
    return client.marginsAdded(QMargins(match.captured(1).toInt(), match.captured(3).toInt(),
                                        match.captured(2).toInt(), match.captured(4).toInt()));
}

std::vector<X11Window> visibleWindows(const QString &classname)
{
    return search({"--classname", classname});
}

std::optional<X11Window> visibleWindowNamed(const QString &name)
{
    // The anchored pattern narrows the search, and the exact comparison then keeps only a window
    // whose whole trimmed name equals the one given.
    for (const X11Window &window : search({"--name", QLatin1Char('^') + name + QLatin1Char('$')}))
        if (window.name == name)
            return window;
    return std::nullopt;
}

void saveScreenshot(const QRect &area, const QString &name)
{
    // The folder is created on every call, so a screenshot may be the first artifact of a run; a
    // failed grab or save is not reported.
    QDir().mkpath(QStringLiteral(LUMENO_E2E_ARTIFACTS));
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QStringLiteral(LUMENO_E2E_ARTIFACTS) + QLatin1Char('/') + name);
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero timeout. Each round processes events for up to 50 ms and then sleeps 50 ms, so signal
    // handlers such as TrayProgram's output collection run between checks.
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return true;
}

} // namespace lumeno::e2e
