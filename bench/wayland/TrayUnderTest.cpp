/*
 * Runs the program under test as a QProcess with its own config and runtime directories and
 * service addresses that go nowhere, and keeps its merged output. Capture commands are spawned
 * beside it with the same environment and are reaped later. Its lines are counted to tell when
 * something has happened: start-up is awaited on the hot key line, and the end of a capture on
 * "post endcapture".
 */
#include "TrayUnderTest.h"

#include "BenchClock.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

namespace lumeno::bench {

namespace {

// Asks the system for a free local port; the server closes when probe is destroyed on return, so
// the address should find nothing listening.
QString deadAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

} // namespace

TrayUnderTest::TrayUnderTest(QString program) : m_program(std::move(program))
{
    QFile settings(m_config.filePath(QStringLiteral("defaults.json")));
    // A user who has dismissed the first-run hint: no window of its own stands beside the panels.
    if (settings.open(QIODevice::WriteOnly))
        settings.write(R"({"MainPopover": "2"})");
    // Merged channels put stderr into output() too.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMENO_CONFIG_DIR"), m_config.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    // Both services point at such an address.
    environment.insert(QStringLiteral("LUMENO_OCR_SERVER_URL"), deadAddress());
    environment.insert(QStringLiteral("LUMENO_TRANSLATE_URL"), deadAddress());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    m_process.setProcessEnvironment(environment);
}

TrayUnderTest::~TrayUnderTest()
{
    stop();
    reapCaptureCommands();
}

bool TrayUnderTest::launch()
{
    // Waits only for the process to start; setUp() then waits for its hot key line.
    m_process.start(m_program, {});
    return m_process.waitForStarted(30000);
}

// Terminates first and kills only if the process is still running 30 s later.
void TrayUnderTest::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

// readAll() returns only the bytes not yet read, so earlier output is kept in m_output.
QString TrayUnderTest::output()
{
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

bool TrayUnderTest::waitForCount(const QString &text, int count,
                                 std::chrono::milliseconds timeout)
{
    return BenchClock::waitUntil([&] { return this->count(text) >= count; }, timeout);
}

bool TrayUnderTest::startCaptureCommand()
{
    // posix_spawn rather than QProcess: the time to the command's start is part of what is
    // measured, and the command is left to run unwatched while the overlays are awaited.
    std::vector<std::string> variables;
    // The command gets the tray's own environment, so it reaches the same config and runtime
    // directories.
    const QProcessEnvironment environment = m_process.processEnvironment();
    for (const QString &entry : environment.toStringList())
        variables.push_back(entry.toStdString());
    // envp points into the strings held by variables, which must still exist when posix_spawn
    // runs.
    std::vector<char *> envp;
    for (std::string &entry : variables)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = m_program.toStdString();
    std::string capture = "--capture";
    char *argv[] = {program.data(), capture.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // stdin opens read-only on /dev/null, stdout and stderr write-only.
    for (int stream : {0, 1, 2})
        posix_spawn_file_actions_addopen(&quiet, stream, "/dev/null", stream ? O_WRONLY : O_RDONLY,
                                         0);
    pid_t child = 0;
    // posix_spawn does not search PATH, so m_program has to be a path.
    const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return false;
    // The pid is kept so that reapCaptureCommands() waits for it.
    m_commands.push_back(child);
    return true;
}

bool TrayUnderTest::reapCaptureCommands()
{
    bool allWell = true;
    for (pid_t command : m_commands) {
        int status = 0;
        // Blocks until each command ends; a wait failure, a signal or a non-zero exit makes the
        // result false, and keeping allWell last means every command is still waited for after a
        // failure.
        allWell = waitpid(command, &status, 0) == command && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0 && allWell;
    }
    m_commands.clear();
    return allWell;
}

// Up to three presses, each followed by a wait of up to 3 s for one more end line than before the
// first press.
bool TrayUnderTest::cancelCapture(const std::function<void()> &pressEscape)
{
    const QString ended = QStringLiteral("post endcapture");
    const int before = count(ended);
    for (int attempt = 0; attempt < 3 && count(ended) == before; ++attempt) {
        pressEscape();
        waitForCount(ended, before + 1, std::chrono::seconds(3));
    }
    return count(ended) > before;
}

} // namespace lumeno::bench
