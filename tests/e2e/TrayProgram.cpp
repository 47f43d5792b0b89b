/*
 * Runs the programs under test as child processes for the end-to-end tests and reads the state of
 * the machine around them. TrayProgram writes its settings into a fresh config folder and launches
 * the program with environment variables pointing at that folder, a private runtime folder and the
 * given service addresses. It gathers the program's output through collect() as Qt signals arrive,
 * and stop() or the destructor then ends it and turns the exit status and any sanitizer report
 * into a gtest result. The free functions read /proc and the X session to find server children, a
 * port's accept queue and the program's windows, and OcrServer starts a server and learns its
 * address from its output.
 */
#include "TrayProgram.h"

#include "X11Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

namespace lumeno::e2e {

namespace {

// Sends SIGTERM and, if the child still runs after 10 s, kills it and waits up to 10 s more; a
// process that never started or has already ended is left alone.
void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// A sanitized build at exit runs LeakSanitizer over the whole heap, and the program stops its
// server child first: slow on a loaded machine, and still an end, not a hang.
constexpr int kEndTimeoutMs = 120000;

// The first line of each report AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
// print, whatever their options say about halting.
bool hasSanitizerReport(const QString &text)
{
    // Static, so the pattern is compiled once for all calls; a match anywhere in the text is
    // enough, so one report among many lines of ordinary output is still found.
    static const QRegularExpression report(
        QStringLiteral("(ERROR|WARNING): \\w+Sanitizer|SUMMARY: \\w+Sanitizer|: runtime error: "));
    return report.match(text).hasMatch();
}

} // namespace

TrayProgram::TrayProgram(const QJsonObject &settings)
{
    // Written before any launch, so the program finds its settings on its first read; if the file
    // cannot be opened, the folder is left without defaults.json and nothing is reported.
    QFile file(m_config.filePath(QStringLiteral("defaults.json")));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(settings).toJson());
    // Both signals call collect(), which drains both channels each time, so either signal picks up
    // whatever is waiting on the other as well.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { collect(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { collect(); });
}

// A program that was never started, or that a test already checked with stop(), is not checked
// again; otherwise the result is reported as a failure of the running test, since a destructor
// cannot return it.
TrayProgram::~TrayProgram()
{
    if (!m_started || m_checked)
        return;
    if (const ::testing::AssertionResult ended = stop(); !ended)
        ADD_FAILURE() << ended.message();
}

// Runs from the signals while a wait spins the event loop, and again from stop(), so output
// written just before exit is still captured.
void TrayProgram::collect()
{
    m_output += QString::fromUtf8(m_process.readAllStandardOutput());
    const QByteArray errors = m_process.readAllStandardError();
    if (errors.isEmpty())
        return;
    // Qt's warnings and the sanitizers' reports belong in the test log as they come.
    fwrite(errors.constData(), 1, size_t(errors.size()), stderr);
    fflush(stderr);
    m_errors += QString::fromUtf8(errors);
}

::testing::AssertionResult TrayProgram::stop()
{
    // Set first, so the destructor never checks a second time, even when this returns a failure.
    m_checked = true;
    if (!m_started)
        return ::testing::AssertionFailure() << "the program was never started";
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // The long timeout allows for a sanitized build's leak check at exit; only when it runs
        // out is SIGKILL sent, and that case fails whatever the program printed.
        if (!m_process.waitForFinished(kEndTimeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(kEndTimeoutMs);
            collect();
            return ::testing::AssertionFailure() << "the program did not end on SIGTERM within "
                                                 << kEndTimeoutMs / 1000 << " s and was killed";
        }
    }
    // Read after the process has finished, so the checks below see its complete output.
    collect();
    if (m_process.exitStatus() != QProcess::NormalExit)
        return ::testing::AssertionFailure()
               << "the program died of a signal instead of exiting; its standard error:\n"
               << m_errors.toStdString();
    if (m_process.exitCode() != 0)
        return ::testing::AssertionFailure() << "the program exited with status "
                                             << m_process.exitCode() << "; its standard error:\n"
                                             << m_errors.toStdString();
    // Reached only after a zero exit status, because a sanitizer set not to halt can report and
    // still exit 0; standard output is searched as well as standard error.
    if (hasSanitizerReport(m_errors) || hasSanitizerReport(m_output))
        return ::testing::AssertionFailure() << "a sanitizer report in the program's output:\n"
                                             << m_errors.toStdString();
    return ::testing::AssertionSuccess();
}

// The two temporary folders keep each run apart: the program's lock and settings live in this
// object's own directories, and every other variable is inherited. m_started is set only once the
// process is seen running, so after a failed start stop() reports that the program was never
// started.
bool TrayProgram::launch(const QString &program, const QString &platform, const QUrl &ocrServer,
                         const QUrl &translate, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMENO_CONFIG_DIR", m_config.path());
    environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
    environment.insert("LUMENO_OCR_SERVER_URL", ocrServer.toString());
    environment.insert("LUMENO_TRANSLATE_URL", translate.toString());
    environment.insert("QT_QPA_PLATFORM", platform);
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(30000))
        return false;
    m_started = true;
    return true;
}

bool TrayProgram::start(const QUrl &ocrServer, const QUrl &translate)
{
    // LUMENO_OCR_PROGRAM is a build-time definition; the xcb platform is fixed because readiness
    // is judged from X11 windows.
    if (!launch(QStringLiteral(LUMENO_OCR_PROGRAM), QStringLiteral("xcb"), ocrServer, translate))
        return false;
    // Ready once the tray host has taken the icon in.
    return waitUntil([this] {
        // A 22 by 22 window of the program's class counts only once it has left the origin, taken
        // as the sign that the tray host has placed it; polling stops at waitUntil's default
        // timeout.
        for (const X11Window &window : visibleWindows(QStringLiteral("lumeno-ocr")))
            if (window.geometry.size() == QSize(22, 22) && !window.geometry.topLeft().isNull())
                return true;
        return false;
    });
}

bool TrayProgram::waitForOutput(const QString &text, std::chrono::milliseconds timeout)
{
    // The accumulated output keeps growing through collect() while waitUntil runs the event loop,
    // so text that arrives split across several reads still matches.
    return waitUntil([&] { return m_output.contains(text); }, timeout);
}

// Port 0 lets the kernel choose a free loopback port; closing the server leaves an address that
// refuses connections until something else takes the port.
QUrl deadAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

QUrl defaultServer()
{
    return QUrl(QStringLiteral("http://127.0.0.1:18765"));
}

// A TCP connection made within 5 s counts as an answer; nothing is sent over the socket.
bool defaultServerAnswers()
{
    QTcpSocket socket;
    socket.connectToHost(defaultServer().host(), quint16(defaultServer().port()));
    return socket.waitForConnected(5000);
}

// Known by the file they run: the server re-executes itself through /proc/self/exe, which names
// it "exe".
std::vector<qint64> serverChildren(qint64 parent)
{
    std::vector<qint64> children;
    // Every directory in /proc is tried. Those that are not processes, and processes that end
    // during the scan, have no readable stat file and are skipped.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...", where the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        // Splitting after the last ')' copes with a name that holds spaces or parentheses: for "12
        // (a b) S 7 ..." the rest is "S 7 ...", so index 1 is the parent pid 7.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The exe link is used instead of the name in stat, which shows "exe" for a server that
        // re-executed itself; a link that cannot be read gives an empty name and no match.
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (rest.size() > 1 && rest[1].toLongLong() == parent &&
            QFileInfo(program).fileName() == QLatin1String("lumeno-ocr-server"))
            children.push_back(pid.toLongLong());
    }
    return children;
}

int pendingConnections(quint16 port)
{
    // For a listening socket (state 0A) the kernel's table gives its accept queue's length as
    // the receive queue: "sl local_address rem_address st tx_queue:rx_queue ...".
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    // Only the IPv4 loopback entry for this port matches; the port appears in upper-case hex
    // padded to four digits, so 18765 becomes 494D.
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    int pending = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4 && fields[1] == local && fields[3] == "0A")
            pending += fields[4].split(':').value(1).toInt(nullptr, 16);
    }
    return pending;
}

bool captureOverlayShown()
{
    // A window exactly the size of the primary screen is taken as the overlay; its position is not
    // checked.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    for (const X11Window &window : visibleWindows(QStringLiteral("lumeno-ocr")))
        if (window.geometry.size() == screen)
            return true;
    return false;
}

QPoint trayIconCentre()
{
    // The first 22 by 22 window of the program's class is taken as the icon; with no such window
    // the null point is returned.
    for (const X11Window &window : visibleWindows(QStringLiteral("lumeno-ocr")))
        if (window.geometry.size() == QSize(22, 22))
            return window.geometry.center();
    return {};
}

// Safe to call whatever happened in start(), because stopProcess does nothing for a process that
// is not running.
OcrServer::~OcrServer()
{
    stopProcess(m_process);
}

bool OcrServer::start(const QString &program)
{
    // Port 0 lets the server take a free port, so parallel tests do not collide; the address it
    // actually uses is read from its output.
    m_process.start(program.isEmpty() ? QStringLiteral(LUMENO_SERVER_PROGRAM) : program,
                    {"--host", "127.0.0.1", "--port", "0"});
    if (!m_process.waitForStarted(30000))
        return false;
    static const QRegularExpression ready(QStringLiteral("listening on (http://\\S+)"));
    QString output;
    // Output is accumulated because the "listening on" line may arrive in pieces; the same pattern
    // is matched again below to capture the URL.
    const bool started = waitUntil(
        [&] {
            output += QString::fromUtf8(m_process.readAllStandardOutput());
            return ready.match(output).hasMatch();
        },
        60s);
    // On a timeout m_baseUrl stays empty, and the started process is left for the destructor to
    // stop.
    if (started)
        m_baseUrl = QUrl(ready.match(output).captured(1));
    return started;
}

} // namespace lumeno::e2e
