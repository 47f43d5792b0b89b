/*
 * Runs dbus-monitor as a child process and turns its output into BusMessage records, stamped on
 * the bench clock. start() launches it and waits, sending probe signals of its own, until the
 * monitor is seen to pass them. From then on, readLines() is called from the event loop whenever
 * output arrives; it appends each parsed message and emits seen(). Callers must keep the event
 * loop running, as BenchClock::waitUntil does, or nothing is read. The destructor stops the
 * monitor.
 */
#include "BusTimeline.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QRegularExpression>

namespace lumeno::bench {

namespace {

const QString kProbeInterface = QStringLiteral("org.lumeno.Bench");

// dbus-monitor's header line of a message, e.g.
// method call time=1797086891.965031 sender=:1.12 -> destination=org.kde.KWin serial=7
//   path=/org/kde/KWin/ScreenShot2; interface=org.kde.KWin.ScreenShot2; member=CaptureWorkspace
// method return time=1797086892.011000 sender=:1.3 -> destination=:1.12 serial=99 reply_serial=7
std::optional<BusMessage> parseHeader(const QString &line)
{
    // Groups: 1 kind, 2 and 3 seconds and microseconds of the wall-clock stamp, 4 sender, 5
    // destination, 6 serial, 7 optional reply serial, 8 to 10 the optional path, interface and
    // member that calls and signals carry.
    static const QRegularExpression header(QStringLiteral(
        R"(^(method call|method return|signal|error) time=(\d+)\.(\d+) sender=(\S+) -> )"
        R"(destination=(\(null destination\)|\S+) serial=(\d+)(?: reply_serial=(\d+))?)"
        R"((?: path=([^;]*); interface=([^;]*); member=(\S+))?)"));
    const QRegularExpressionMatch m = header.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    BusMessage message;
    const QString kind = m.captured(1);
    message.kind = kind == QLatin1String("method call")     ? BusMessage::Kind::call
                   : kind == QLatin1String("method return") ? BusMessage::Kind::reply
                   : kind == QLatin1String("signal")        ? BusMessage::Kind::signal
                                                            : BusMessage::Kind::error;
    message.at = BenchClock::fromWallClock(m.captured(2).toLongLong(), m.captured(3).toLong());
    message.sender = m.captured(4);
    // dbus-monitor writes "(null destination)" for a broadcast; that leaves the destination empty.
    if (!m.captured(5).startsWith(QLatin1Char('(')))
        message.destination = m.captured(5);
    message.serial = m.captured(6).toULongLong();
    // Groups that did not match are empty and read as 0 or an empty string: a call has no reply
    // serial, a return no path or member.
    message.replySerial = m.captured(7).toULongLong();
    message.path = m.captured(8);
    message.interface = m.captured(9);
    message.member = m.captured(10);
    return message;
}

} // namespace

BusTimeline::BusTimeline(QObject *parent) : QObject(parent)
{
    connect(&m_monitor, &QProcess::readyReadStandardOutput, this, &BusTimeline::readLines);
}

BusTimeline::~BusTimeline()
{
    // Asks the monitor to end, and kills it only if it has not ended within five seconds.
    m_monitor.terminate();
    if (!m_monitor.waitForFinished(5000))
        m_monitor.kill();
    m_monitor.waitForFinished(5000);
}

bool BusTimeline::start(const QStringList &rules, QString &why)
{
    // dbus-monitor writes through stdio: line buffering, or its lines would wait in a pipe's
    // buffer while a round waits for them.
    m_monitor.start(QStringLiteral("stdbuf"),
                    QStringList{"-oL", "dbus-monitor", "--session", "--monitor",
                                QStringLiteral("type='signal',interface='%1'").arg(kProbeInterface)} +
                        rules);
    if (!m_monitor.waitForStarted(10000)) {
        why = QStringLiteral("dbus-monitor did not start: ") + m_monitor.errorString();
        return false;
    }
    // True once the bench's own probe signal has come back through the monitor's output.
    const auto probeSeen = [this] {
        return first([](const BusMessage &m) { return m.interface == kProbeInterface; })
            .has_value();
    };
    // The monitor says nothing when it is ready: probes go out until one comes back.
    QElapsedTimer sinceProbe;
    // Each tick of the wait sends another probe if 50 ms have passed since the last, so a monitor
    // that starts listening late still sees one within 50 ms; readLines() runs inside this same
    // event loop.
    const bool ready = BenchClock::waitUntil(
        [&] {
            if (!sinceProbe.isValid() || sinceProbe.elapsed() >= 50) {
                sinceProbe.start();
                QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
                    QStringLiteral("/org/lumeno/Bench"), kProbeInterface, QStringLiteral("Probe")));
            }
            return probeSeen();
        },
        std::chrono::seconds(10));
    if (!ready)
        why = QStringLiteral("dbus-monitor sees nothing of the bus: ") +
              QString::fromUtf8(m_monitor.readAllStandardError());
    // Drops the probes, and anything else seen while waiting, so the first message a caller finds
    // belongs to its round.
    clear();
    return ready;
}

std::optional<BusMessage>
BusTimeline::first(const std::function<bool(const BusMessage &)> &matches) const
{
    for (const BusMessage &message : m_messages)
        if (matches(message))
            return message;
    return std::nullopt;
}

void BusTimeline::readLines()
{
    // Output may stop mid-line; the unfinished tail stays in m_pending until the rest of it
    // arrives.
    m_pending += m_monitor.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        // The arguments follow their header indented.
        if (line.startsWith(QLatin1Char(' ')))
            continue;
        // Lines that are neither arguments nor a recognised header are dropped.
        if (const std::optional<BusMessage> message = parseHeader(line)) {
            m_messages.push_back(*message);
            emit seen(*message);
        }
    }
}

} // namespace lumeno::bench
