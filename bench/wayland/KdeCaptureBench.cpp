// Times the capture on a headless KWin session (run by bench/wayland/run-wayland-capture-bench
// inside tests/support/with-kde-session): from the desktop's press of the program's hot key
// until its overlay is on the screen, against KWin's own screenshot call alone (the request
// until the picture is read from its pipe), in turns in one run so that both share the machine's
// load.
//
//   bench_kde_capture [--rounds N] [--warmup N] [--program PATH] [--timeline]
//
// The press is what KWin's shortcut service does on Ctrl+Shift+E: invokeShortcut on the
// program's component. "On the screen" is what a user sees: KWin's screenshots of rows across
// the middle of the workspace (KWinAreaWatch), taken from the frames KWin composites, until a
// row no longer shows the bare desktop. The polls start once KWin has answered the program's own
// screenshot request (seen on the bus by dbus-monitor), so that screenshot runs as in the
// baseline; each poll answers right after the frame it was taken from.
#include "BenchClock.h"
#include "BusTimeline.h"
#include "CaptureBench.h"
#include "FakeInput.h"
#include "KGlobalAccelCalls.h"
#include "KWinAreaWatch.h"
#include "KWinRoundTrip.h"
#include "KdeDesktopFiles.h"
#include "KdeRound.h"
#include "PixelColour.h"
#include "RoundTimeline.h"
#include "TrayUnderTest.h"

#include <QCoreApplication>
#include <QDBusConnection>

using namespace lumeno::bench;
using namespace std::chrono_literals;
using Clock = BenchClock::Clock;

namespace {

// KWin's bare workspace, without Plasma's shell, is black.
constexpr std::uint32_t kBlack = 0x000000;
constexpr int kCtrlShiftE = 0x06000045;

// The session's copy of a program it was given.
QString sessionProgram(const QString &name)
{
    return qEnvironmentVariable("LUMENO_KDE_BIN") + QLatin1Char('/') + name;
}

class KdeBench : public CaptureBench
{
public:
    explicit KdeBench(BenchOptions options)
        : CaptureBench(std::move(options)), m_tray(this->options().program)
    {
    }

protected:
    bool setUp(QString &why) override;
    QString desktop() const override { return QStringLiteral("KWin, one output of 1920x1080"); }
    bool captureRoad(QString &why) override;
    bool baselineRoad(QString &why) override;
    void record(int round, bool counted) override;
    void report() override;
    QString programOutput() override { return m_tray.output(); }

private:
    bool grantAndWait(QString &why);
    std::optional<Clock::time_point> pressUntilAnswered();
    void printTimeline(Clock::time_point start, const KWinAreaWatch::Sighting &sighting);
    QString wholeWorkspace();
    bool cancelCapture(QString &why);

    TrayUnderTest m_tray;
    // Rows across the middle of the workspace.
    std::optional<KWinAreaWatch> m_rows;
    lumeno::test::FakeInput m_input;
    BusTimeline m_bus;
    QString m_self = QDBusConnection::sessionBus().baseService();

    KdeRound m_capture;
    KWinRoundTrip::Times m_kwin;
    int m_framed = 0;
    int m_lostPresses = 0;
    int m_unlike = 0;
};

// KWin reads the desktop files when a program asks; until it grants the bench its screenshot
// nothing can be watched.
bool KdeBench::grantAndWait(QString &why)
{
    const QString helper = sessionProgram(QStringLiteral("wayland-fake-input"));
    if (!lumeno::test::grantKWinScreenshot(QStringLiteral("lumeno-ocr"), options().program) ||
        !lumeno::test::grantKWinScreenshot(QStringLiteral("lumeno-bench-kde-capture"),
                                           lumeno::test::thisProgram()) ||
        !lumeno::test::grantKWinFakeInput(QStringLiteral("wayland-fake-input"), helper)) {
        why = QStringLiteral("cannot write the desktop files");
        return false;
    }
    KWinRoundTrip::Times workspace;
    BenchClock::waitUntil(
        [&] {
            workspace = KWinRoundTrip::captureWorkspace(5s);
            return workspace.ok &&
                   workspace.picture.pixel(workspace.picture.rect().center()) == qRgb(0, 0, 0);
        },
        30s);
    if (!workspace.ok) {
        why = QStringLiteral("KWin does not grant the bench its screenshot: ") + workspace.why;
        return false;
    }
    const QSize size = workspace.picture.size();
    m_rows.emplace(QRect(0, size.height() / 2, size.width(), 1), kBlack,
                   PixelColour::veiled(kBlack));
    // Escape ends each capture; the device is made before the program shows any window.
    if (!m_input.start(helper)) {
        why = m_input.error();
        return false;
    }
    return true;
}

bool KdeBench::setUp(QString &why)
{
    if (!grantAndWait(why))
        return false;
    const QStringList rules{"type='method_call',member='invokeShortcut'",
                            "type='signal',member='globalShortcutPressed'",
                            "type='method_call',interface='org.kde.KWin.ScreenShot2'",
                            "type='method_return',sender='org.kde.KWin'"};
    if (!m_bus.start(rules, why))
        return false;
    if (!m_tray.launch()) {
        why = QStringLiteral("the program did not start");
        return false;
    }
    if (!BenchClock::waitUntil(
            [] { return lumeno::test::programKeys() == QList<int>{kCtrlShiftE}; }, 30s)) {
        why = QStringLiteral("the program did not register Ctrl+Shift+E: ") + m_tray.output();
        return false;
    }
    return true;
}

// Presses until the program asks KWin for its screenshot and KWin answers: a press the program
// does not act on is counted, and the road starts again with a new one. The time of the press
// that was acted on.
std::optional<Clock::time_point> KdeBench::pressUntilAnswered()
{
    for (; m_capture.lostPresses < 3; ++m_capture.lostPresses) {
        m_bus.clear();
        const Clock::time_point start = Clock::now();
        lumeno::test::pressProgramShortcut();
        if (BenchClock::waitUntil(
                [this] { return KdeRound::answerToProgram(m_bus, m_self).has_value(); }, 3s))
            return start;
    }
    return std::nullopt;
}

bool KdeBench::captureRoad(QString &why)
{
    m_capture = {};
    // The polls start once KWin has answered the program: its screenshot is taken by then.
    const std::optional<Clock::time_point> pressed = pressUntilAnswered();
    if (!pressed) {
        why = QStringLiteral("KWin's answer to the program's screenshot went unseen");
        return false;
    }
    const Clock::time_point start = *pressed;
    const std::optional<KWinAreaWatch::Sighting> sighting = m_rows->waitForChange(10s);
    if (!sighting) {
        why = QStringLiteral("the overlay was not seen: ") + m_rows->error();
        return false;
    }
    if (!m_capture.read(start, *sighting, m_bus, m_self)) {
        why = QStringLiteral("the press, the program's request or KWin's answer went unseen");
        return false;
    }
    if (options().timeline)
        printTimeline(start, *sighting);
    m_capture.whole = wholeWorkspace();
    return cancelCapture(why);
}

void KdeBench::printTimeline(Clock::time_point start, const KWinAreaWatch::Sighting &sighting)
{
    RoundTimeline timeline(start, QStringLiteral("the desktop's press (invokeShortcut)"),
                           m_bus.messages());
    timeline.add(sighting.started, QStringLiteral("polls from here"));
    timeline.add(sighting.before, QStringLiteral("last poll without the overlay answered"));
    timeline.add(sighting.seen, QStringLiteral("first poll with the overlay answered"));
    timeline.print(m_tray.output());
}

// What the whole workspace shows once a row has seen the overlay: a check, outside the timing,
// that the rows stand for the whole overlay. With the pointer resting over the screen the
// overlay selects the whole screen at once: the plain desktop inside its frame.
QString KdeBench::wholeWorkspace()
{
    const QImage picture = KWinRoundTrip::captureWorkspace(10s).picture;
    if (picture.isNull())
        return QStringLiteral("no picture");
    if (m_rows->lookOf(picture) == KWinAreaWatch::Look::veiled)
        return QStringLiteral("veiled");
    const QRgb edge = picture.pixel(0, picture.height() / 2);
    const bool framed = picture.pixel(picture.width() - 1, picture.height() / 2) == edge &&
                        picture.pixel(picture.width() / 2, 0) == edge &&
                        picture.pixel(picture.width() / 2, picture.height() - 1) == edge &&
                        !PixelColour::near(edge, kBlack);
    return framed ? QStringLiteral("framed") : QStringLiteral("neither veiled nor framed");
}

bool KdeBench::cancelCapture(QString &why)
{
    if (!m_tray.cancelCapture([this] { m_input.key(QStringLiteral("Escape")); })) {
        why = QStringLiteral("Escape did not end the capture: ") + m_input.error();
        return false;
    }
    if (!m_rows->waitForBare(10s)) {
        why = QStringLiteral("the overlay stayed on the screen after Escape");
        return false;
    }
    return true;
}

bool KdeBench::baselineRoad(QString &why)
{
    m_kwin = KWinRoundTrip::captureWorkspace(10s);
    why = m_kwin.why;
    return m_kwin.ok;
}

void KdeBench::record(int round, bool counted)
{
    say(QStringLiteral("%1 %2  %3   KWin %4 ms (answer %5)")
            .arg(counted ? QStringLiteral("round") : QStringLiteral("warm-up"))
            .arg(round, 2)
            .arg(m_capture.describe())
            .arg(m_kwin.done, 5, 'f', 1)
            .arg(m_kwin.answered, 5, 'f', 1));
    if (!counted)
        return;
    addFigures(m_capture.shown, m_kwin.done, m_kwin.answered);
    addParts(m_capture.parts());
    m_framed += m_capture.look != KWinAreaWatch::Look::veiled;
    m_lostPresses += m_capture.lostPresses;
    m_unlike += m_capture.whole != QLatin1String("veiled") &&
                m_capture.whole != QLatin1String("framed");
}

void KdeBench::report()
{
    reportFigures(QStringLiteral("press to overlay shown"),
                  QStringLiteral("KWin: request to picture read"),
                  QStringLiteral("KWin: request to answer"));
    say(QStringLiteral("first seen framed (the whole screen selected) in %1 rounds, veiled in the "
                       "others; whole workspace neither in %2; presses lost: %3")
            .arg(m_framed)
            .arg(m_unlike)
            .arg(m_lostPresses));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    KdeBench bench(BenchOptions::parse(QCoreApplication::arguments(),
                                       sessionProgram(QStringLiteral("lumeno-ocr"))));
    return bench.run(QStringLiteral("bench_kde_capture"));
}
