// Times the capture on a headless sway session with two outputs (run by
// bench/wayland/run-wayland-capture-bench inside tests/support/with-wayland-session): from
// `lumeno-ocr --capture` until both overlays are on the screen, against the Screenshot portal's
// own round trip (the request until its picture is loaded), in turns in one run so that both
// share the machine's load.
//
//   bench_sway_capture [--rounds N] [--warmup N] [--program PATH] [--timeline]
//
// "On the screen" is what a user sees: the frames sway commits to its outputs, copied through
// wlroots' screencopy (ScreencopyWatch), until a row across the middle of each output shows the
// desktop's colour under the overlay's veil. The copies start once the portal has answered the
// program (seen on the bus by dbus-monitor), so the screenshot itself runs as in the baseline.
#include "BenchClock.h"
#include "BusTimeline.h"
#include "CaptureBench.h"
#include "PixelColour.h"
#include "PortalRoundTrip.h"
#include "RoundTimeline.h"
#include "ScreencopyWatch.h"
#include "SwayRound.h"
#include "TrayUnderTest.h"

#include <QColor>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>

using namespace lumeno::bench;
using namespace std::chrono_literals;
using Clock = BenchClock::Clock;

namespace {

// The windows of this process in sway's tree.
int swayWindowsOf(qint64 pid, const QJsonObject &node)
{
    int found = node.value(QStringLiteral("pid")).toInteger() == pid;
    for (const char *children : {"nodes", "floating_nodes"})
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
            found += swayWindowsOf(pid, child.toObject());
    return found;
}

int swayWindowsOf(qint64 pid)
{
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"});
    if (!swaymsg.waitForFinished(10000))
        return -1;
    return swayWindowsOf(pid, QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
}

class SwayBench : public CaptureBench
{
public:
    explicit SwayBench(BenchOptions options)
        : CaptureBench(std::move(options)), m_tray(this->options().program),
          m_veil(PixelColour::veiled(
              QColor(qEnvironmentVariable("LUMENO_WAYLAND_BACKGROUND")).rgb() & 0xffffff)),
          m_watch(m_veil)
    {
    }

protected:
    bool setUp(QString &why) override;
    QString desktop() const override { return QStringLiteral("sway, 2 outputs of 1920x1080"); }
    bool captureRoad(QString &why) override;
    bool baselineRoad(QString &why) override;
    void record(int round, bool counted) override;
    void report() override;
    QString programOutput() override { return m_tray.output(); }

private:
    void printTimeline(Clock::time_point start, const ScreencopyWatch::Sighting &sighting);
    double layoutCovered();
    bool cancelCapture(QString &why);

    TrayUnderTest m_tray;
    std::uint32_t m_veil;
    ScreencopyWatch m_watch;
    BusTimeline m_bus;
    bool m_captureUnderWay = false;
    QString m_self = QDBusConnection::sessionBus().baseService();

    SwayRound m_capture;
    PortalRoundTrip::Times m_portalTimes;
    double m_leastCovered = 1;
};

bool SwayBench::setUp(QString &why)
{
    if (!m_watch.start(why))
        return false;
    if (m_watch.outputCount() != 2) {
        why = QStringLiteral("sway shows %1 outputs, not 2").arg(m_watch.outputCount());
        return false;
    }
    const QStringList rules{
        "type='method_call',interface='org.freedesktop.portal.Screenshot'",
        "type='signal',interface='org.freedesktop.portal.Request',member='Response'"};
    if (!m_bus.start(rules, why))
        return false;
    // The copies begin once the portal has answered the program, before it can have read the
    // picture: nothing of the program's can reach the screen before.
    QObject::connect(&m_bus, &BusTimeline::seen, [this](const BusMessage &message) {
        if (m_captureUnderWay && message.kind == BusMessage::Kind::signal &&
            message.member == QLatin1String("Response") && message.destination != m_self)
            m_watch.arm();
    });
    if (!m_tray.launch()) {
        why = QStringLiteral("the program did not start");
        return false;
    }
    // Its start-up line on the hot key comes once the tray is up and listening.
    if (!m_tray.waitForCount(QStringLiteral("Hot key"), 1, 30s)) {
        why = QStringLiteral("the program did not come up: ") + m_tray.output();
        return false;
    }
    return true;
}

bool SwayBench::captureRoad(QString &why)
{
    m_capture = {};
    m_watch.disarm();
    m_bus.clear();
    m_captureUnderWay = true;
    const Clock::time_point start = Clock::now();
    if (!m_tray.startCaptureCommand()) {
        why = QStringLiteral("lumeno-ocr --capture did not start");
        return false;
    }
    BenchClock::waitUntil(
        [this] { return m_watch.sighting().has_value() || !m_watch.error().isEmpty(); }, 10s);
    m_captureUnderWay = false;
    const std::optional<ScreencopyWatch::Sighting> sighting = m_watch.sighting();
    m_watch.disarm();
    if (!m_tray.reapCaptureCommands())
        say(QStringLiteral("  lumeno-ocr --capture failed"));
    if (!sighting) {
        why = m_watch.error().isEmpty() ? QStringLiteral("the overlays were not seen in 10 s")
                                        : m_watch.error();
        return false;
    }
    if (!m_capture.read(start, *sighting, m_bus, m_self)) {
        why = QStringLiteral("the program's request or the portal's answer went unseen");
        return false;
    }
    if (options().timeline)
        printTimeline(start, *sighting);
    m_capture.covered = layoutCovered();
    return cancelCapture(why);
}

void SwayBench::printTimeline(Clock::time_point start, const ScreencopyWatch::Sighting &sighting)
{
    RoundTimeline timeline(start, QStringLiteral("lumeno-ocr --capture started"), m_bus.messages());
    timeline.add(sighting.armed, QStringLiteral("frames watched from here"));
    for (size_t i = 0; i < sighting.shown.size(); ++i) {
        timeline.add(sighting.before[i],
                     QStringLiteral("output %1: last frame without").arg(i + 1));
        timeline.add(sighting.shown[i],
                     QStringLiteral("output %1: first frame with the overlay").arg(i + 1));
    }
    timeline.print(m_tray.output());
}

// The share of the whole layout that shows the veiled desktop, through grim: a check, outside
// the timing, that the row the watch samples stands for the whole overlay.
double SwayBench::layoutCovered()
{
    QProcess grim;
    grim.start(QStringLiteral("grim"), {"-t", "ppm", "-"});
    if (!grim.waitForFinished(10000))
        return 0;
    const QImage picture = QImage::fromData(grim.readAllStandardOutput(), "PPM");
    qint64 veiled = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            veiled += PixelColour::near(picture.pixel(x, y), m_veil);
    return picture.isNull() ? 0 : double(veiled) / (qint64(picture.width()) * picture.height());
}

bool SwayBench::cancelCapture(QString &why)
{
    const bool ended = m_tray.cancelCapture([] {
        QProcess::execute(QStringLiteral("wtype"), {"-s", "400", "-k", "Escape"});
    });
    if (!ended) {
        why = QStringLiteral("Escape did not end the capture");
        return false;
    }
    if (!BenchClock::waitUntil([this] { return swayWindowsOf(m_tray.pid()) == 0; }, 10s)) {
        why = QStringLiteral("the overlays stayed in sway's tree after Escape");
        return false;
    }
    return true;
}

bool SwayBench::baselineRoad(QString &why)
{
    m_portalTimes = PortalRoundTrip::take(10s);
    why = m_portalTimes.why;
    return m_portalTimes.ok;
}

void SwayBench::record(int round, bool counted)
{
    say(QStringLiteral("%1 %2  %3   portal %4 ms (answer %5)")
            .arg(counted ? QStringLiteral("round") : QStringLiteral("warm-up"))
            .arg(round, 2)
            .arg(m_capture.describe())
            .arg(m_portalTimes.loaded, 6, 'f', 1)
            .arg(m_portalTimes.answered, 5, 'f', 1));
    if (!counted)
        return;
    addFigures(m_capture.shown, m_portalTimes.loaded, m_portalTimes.answered);
    addParts(m_capture.parts());
    m_leastCovered = std::min(m_leastCovered, m_capture.covered);
}

void SwayBench::report()
{
    reportFigures(QStringLiteral("capture command to both overlays shown"),
                  QStringLiteral("portal: request to picture loaded"),
                  QStringLiteral("portal: request to answer"));
    say(QStringLiteral("least share of the layout veiled once both were seen: %1 %")
            .arg(100 * m_leastCovered, 0, 'f', 2));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SwayBench bench(BenchOptions::parse(QCoreApplication::arguments(),
                                        qEnvironmentVariable("LUMENO_WAYLAND_BIN") +
                                            QStringLiteral("/lumeno-ocr")));
    return bench.run(QStringLiteral("bench_sway_capture"));
}
