// How the program starts: its command line, what it says where there is no display, and the
// socket through which `lumeno-ocr --capture` asks the running program for a capture.
#include "CaptureRequests.h"
#include "CommandLine.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumeno;
using namespace std::chrono_literals;

namespace {

TEST(CommandLine, EachArgumentIsReadOrRefusedWithItsReason)
{
    using Action = CommandLine::Action;
    // A single dash works for a long option, and --help wins over --capture in any order. -c is no
    // short form, and after -- even --help is a plain argument and is refused.
    const struct
    {
        QStringList arguments;
        Action action;
        QString why;
    } cases[] = {
        {{}, Action::Run, {}},
        {{"--capture"}, Action::Capture, {}},
        {{"-capture"}, Action::Capture, {}},
        {{"--help"}, Action::Help, {}},
        {{"-h"}, Action::Help, {}},
        {{"--capture", "--help"}, Action::Help, {}},
        {{"--frob"}, Action::Wrong, "Unknown option 'frob'."},
        {{"-c"}, Action::Wrong, "Unknown option 'c'."},
        {{"--capture=now"}, Action::Wrong, "Unexpected value after '--capture'."},
        {{"scan"}, Action::Wrong, "Unknown argument 'scan'."},
        {{"--capture", "--", "--help"}, Action::Wrong, "Unknown argument '--help'."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The program name goes first, as in argv, so only c.arguments are read as options.
        const CommandLine read = CommandLine::parse(QStringList{"lumeno-ocr"} + c.arguments);
        EXPECT_EQ(read.action, c.action);
        EXPECT_EQ(read.why, c.why);
    }
}

// An X display number nothing serves here.
QString silentX11Display()
{
    // Counts up from 4242 to the first number with neither an X socket nor an X lock file in /tmp;
    // if :4242 is taken, :4243 is tried next.
    for (int number = 4242;; ++number) {
        if (!QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number)))
            return QString(":%1").arg(number);
    }
}

struct Ended
{
    // Stays -1 only when runProgram gave up waiting, so a hang never passes as a status.
    int status = -1;
    QString output;
    QString errors;
};

// The program run to its end with exactly this environment.
Ended runProgram(const QStringList &environment, const QStringList &arguments)
{
    QProcess process;
    // A default QProcessEnvironment is empty, so the program sees only the listed variables and
    // nothing of this test's own environment.
    QProcessEnvironment variables;
    for (const QString &variable : environment)
        variables.insert(variable.section('=', 0, 0), variable.section('=', 1));
    process.setProcessEnvironment(variables);
    process.start(QStringLiteral(LUMENO_OCR_PROGRAM), arguments);
    // After two minutes the run is killed and reaped, and the default Ended with status -1 is
    // returned.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {128 + process.exitCode(), {}, QString::fromUtf8(process.readAllStandardError())};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Shared opening of every no-session line; each case ends it with a bare '.' or with the displays
// that did not answer.
const QString kNoSession =
    "Lumeno OCR needs a graphical session (X11 or Wayland), and none was found";

TEST(ProgramStart, WithoutADisplayServerItSaysSoInOneLineAndExitsWithStatusOne)
{
    // An empty runtime folder, so a Wayland display named here has no socket to connect to.
    QTemporaryDir runtime;
    const QString display = silentX11Display();
    // With both displays set, the line names X11 before Wayland even though Qt is told to try
    // Wayland first. A Wayland session type with no display name falls back to "wayland-0".
    const struct
    {
        const char *name;
        QStringList environment;
        QString line;
    } cases[] = {
        {"an empty environment", {}, kNoSession + "."},
        {"an X display nothing serves",
         {"DISPLAY=" + display},
         kNoSession + ": nothing answers on the X11 display \"" + display + "\"."},
        {"a Wayland display nothing serves",
         {"WAYLAND_DISPLAY=lumeno-none", "XDG_RUNTIME_DIR=" + runtime.path()},
         kNoSession + ": nothing answers on the Wayland display \"lumeno-none\"."},
        {"both, and Qt told to try Wayland first",
         {"DISPLAY=" + display, "WAYLAND_DISPLAY=lumeno-none", "QT_QPA_PLATFORM=wayland;xcb",
          "XDG_RUNTIME_DIR=" + runtime.path()},
         kNoSession + ": nothing answers on the X11 display \"" + display +
             "\" or the Wayland display \"lumeno-none\"."},
        {"a Wayland session without its folder",
         {"XDG_SESSION_TYPE=wayland"},
         kNoSession + ": nothing answers on the Wayland display \"wayland-0\"."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Ended ended = runProgram(c.environment, {});
        EXPECT_EQ(ended.status, 1) << ended.errors.toStdString();
        // All of standard error must equal the one line, so any further message from Qt fails the
        // test.
        EXPECT_EQ(ended.errors, c.line + "\n") << "one line, and no abort of Qt's";
        EXPECT_EQ(ended.output, "");
    }
}

TEST(ProgramStart, APlatformThatNeedsNoDisplayIsQtsBusinessAndWrongArgumentsEndInTheUsage)
{
    QTemporaryDir runtime;
    const QString usage = "Usage: lumeno-ocr [--capture | --help]\n";
    // offscreen needs no display, so the program gets as far as reading its arguments and ends
    // with status 2 and the usage.
    const struct
    {
        const char *name;
        QStringList environment;
        QStringList arguments;
        QString errors;
    } cases[] = {
        {"offscreen from the environment",
         {"QT_QPA_PLATFORM=offscreen"},
         {"--frob"},
         "lumeno-ocr: Unknown option 'frob'.\n" + usage},
        {"offscreen from Qt's own option, which is no argument of the program's",
         {},
         {"-platform", "offscreen", "scan"},
         "lumeno-ocr: Unknown argument 'scan'.\n" + usage},
        {"Qt's option wins over the environment, as in Qt",
         {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + silentX11Display()},
         {"--platform", "offscreen", "--capture=now"},
         "lumeno-ocr: Unexpected value after '--capture'.\n" + usage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Ended ended = runProgram(
            c.environment + QStringList{"XDG_RUNTIME_DIR=" + runtime.path()}, c.arguments);
        // In the third case status 2 also shows that --platform offscreen won; had the
        // environment's xcb won, the silent display would have ended the run with status 1.
        EXPECT_EQ(ended.status, 2) << ended.errors.toStdString();
        EXPECT_TRUE(ended.errors.endsWith(c.errors)) << ended.errors.toStdString();
        EXPECT_EQ(ended.output, "");
    }
}

TEST(ProgramStart, HelpNeedsNoDisplay)
{
    // An empty environment has no display, yet --help still prints the usage to standard output
    // and exits 0.
    const Ended ended = runProgram({}, {"--help"});
    EXPECT_EQ(ended.status, 0);
    EXPECT_TRUE(ended.output.startsWith("Usage: lumeno-ocr [--capture | --help]\n"))
        << ended.output.toStdString();
    EXPECT_TRUE(ended.output.contains("--capture")) << ended.output.toStdString();
    EXPECT_EQ(ended.errors, "");
}

TEST(SingleInstance, WithoutAPrivateFolderThereIsNoLockAndNoOtherProgramToAsk)
{
    // With an empty lock path, acquire refuses with a reason naming the runtime folder. No other
    // holder is reported, and pathBeside has no folder to give.
    SingleInstance none{QString()};
    const Result refused = none.acquire();
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.why.contains("private runtime folder")) << refused.why.toStdString();
    EXPECT_FALSE(none.heldElsewhere()) << "a --capture would wait for a program that is not there";
    EXPECT_EQ(none.pathBeside(CaptureRequests::kSocketName), QString());

    QTemporaryDir dir;
    SingleInstance first(dir.filePath("lumeno-ocr.lock"));
    ASSERT_TRUE(first.acquire().ok);
    SingleInstance second(dir.filePath("lumeno-ocr.lock"));
    EXPECT_FALSE(second.acquire().ok);
    // A lock refused because another holder has it reports heldElsewhere, and the socket path lies
    // in the lock's own folder.
    EXPECT_TRUE(second.heldElsewhere());
    EXPECT_EQ(second.pathBeside(CaptureRequests::kSocketName),
              dir.filePath(CaptureRequests::kSocketName));
}

TEST(SingleInstance, ARuntimeFolderOthersMayEnterIsNotUsed)
{
    QTemporaryDir open;
    // 0755: group and others may read and enter, which must keep the lock out of this folder.
    ASSERT_TRUE(QFile::setPermissions(
        open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    qputenv("XDG_RUNTIME_DIR", open.path().toUtf8());
    const QString lock = SingleInstance::defaultLockPath();
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(lock.startsWith(open.path())) << lock.toStdString();
    if (lock.isEmpty())
        return;
    // Qt's stand-in instead, which is the user's own and shut to everybody else.
    struct stat folder = {};
    // lstat does not follow a link, so the folder itself must be a directory owned by this user
    // with no group or other bits (mode & 077 is 0).
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(lock).path()).constData(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_uid, ::getuid());
    EXPECT_EQ(folder.st_mode & 077, 0u);
}

// Runs the blocking send on a thread of its own while this one's event loop serves the request.
CaptureRequests::Sent sendWhileServing(const QString &path, std::chrono::milliseconds timeout,
                                       std::chrono::milliseconds waitForListener = {},
                                       const std::function<void()> &meanwhile = {})
{
    // send blocks, and the listener in this process is served by this thread's event loop, so send
    // runs on a thread of its own; [=] copies the arguments into it.
    auto sent = std::async(std::launch::async,
                           [=] { return CaptureRequests::send(path, timeout, waitForListener); });
    // Runs on this thread once send has started, which lets a test begin listening late.
    if (meanwhile)
        meanwhile();
    const QDeadlineTimer deadline(120s);
    // Events are processed in slices of up to 20 ms until the send ends or 120 s pass.
    while (sent.wait_for(0ms) != std::future_status::ready && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (sent.wait_for(0ms) != std::future_status::ready)
        return {CaptureRequests::Delivery::Failed, "the send never ended"};
    return sent.get();
}

// A socket file as a killed program leaves it: bound, and nobody listening.
bool leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Copies the name without its terminator; the zeroed address supplies one for any path shorter
    // than sun_path.
    std::copy_n(name.constData(), name.size(), address.sun_path);
    // bind creates the socket file; closing without listen or unlink leaves the file with nothing
    // behind it.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

class CaptureRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QTemporaryDir m_dir;
    // Members are built in declaration order, so m_dir exists before m_path is taken from it, and
    // m_requests exists before the spy watches it; reordering the members would break both.
    const QString m_path = m_dir.filePath(CaptureRequests::kSocketName);
    CaptureRequests m_requests;
    QSignalSpy m_captures{&m_requests, &CaptureRequests::captureRequested};
};

TEST_F(CaptureRequestsTest, EachRequestIsPassedOnOnceAndAnswered)
{
    ASSERT_TRUE(m_requests.listen(m_path).ok);
    // The count must equal the request number after each send, so each request emits
    // captureRequested once, never twice.
    for (int request = 1; request <= 2; ++request) {
        const CaptureRequests::Sent sent = sendWhileServing(m_path, 30s);
        EXPECT_EQ(sent.delivery, CaptureRequests::Delivery::Accepted) << sent.why.toStdString();
        EXPECT_EQ(m_captures.count(), request);
    }
}

TEST_F(CaptureRequestsTest, NobodyListensWhereThereIsNoSocketOrOnlyADeadOne)
{
    EXPECT_EQ(CaptureRequests::send(m_path, 30s).delivery,
              CaptureRequests::Delivery::NobodyListens);
    ASSERT_TRUE(leaveDeadSocket(m_path));
    // A socket file with no listener also counts as NobodyListens, not as a failure.
    EXPECT_EQ(CaptureRequests::send(m_path, 30s).delivery,
              CaptureRequests::Delivery::NobodyListens);
}

TEST_F(CaptureRequestsTest, TheSocketAKilledProgramLeftIsTakenOver)
{
    ASSERT_TRUE(leaveDeadSocket(m_path));
    // listen must replace the leftover file rather than fail because the name is taken.
    const Result listening = m_requests.listen(m_path);
    ASSERT_TRUE(listening.ok) << listening.why.toStdString();
    EXPECT_EQ(sendWhileServing(m_path, 30s).delivery, CaptureRequests::Delivery::Accepted);
    EXPECT_EQ(m_captures.count(), 1);
}

TEST_F(CaptureRequestsTest, ASenderWaitsForAProgramThatListensAMomentLater)
{
    // The send may wait up to 60 s for a listener; this thread starts one after 300 ms, and the
    // send must still reach it.
    const CaptureRequests::Sent sent = sendWhileServing(m_path, 30s, 60s, [this] {
        QTest::qWait(300);
        ASSERT_TRUE(m_requests.listen(m_path).ok);
    });
    EXPECT_EQ(sent.delivery, CaptureRequests::Delivery::Accepted) << sent.why.toStdString();
    EXPECT_EQ(m_captures.count(), 1);
}

TEST_F(CaptureRequestsTest, OnlyItsUserMayConnectEvenWhereTheFolderLetsOthersIn)
{
    // 0711: others may enter the folder, so only the socket's own mode can keep them out. The
    // socket must be owned by this user with no group or other bits.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ExeGroup |
                                                        QFile::ExeOther));
    ASSERT_TRUE(m_requests.listen(m_path).ok);
    struct stat file = {};
    ASSERT_EQ(::lstat(QFile::encodeName(m_path).constData(), &file), 0);
    EXPECT_TRUE(S_ISSOCK(file.st_mode));
    EXPECT_EQ(file.st_uid, ::getuid());
    EXPECT_EQ(file.st_mode & 077, 0u);

    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can try as another user";
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The group is dropped before the user, since a process that gave up root may no longer
        // change its group; exit 2 means the switch failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(m_path);
        std::copy_n(name.constData(), name.size(), address.sun_path);
        // Only a refusal with EACCES counts; a connection or any other error exits 1.
        const bool refused =
            ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 &&
            errno == EACCES;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another user could connect (2: could not become one)";
}

TEST_F(CaptureRequestsTest, WhatIsNoRequestStartsNothingAndHoldsNobodyUp)
{
    ASSERT_TRUE(m_requests.listen(m_path).ok);
    // Stays connected and silent through the whole test, so a connection that says nothing must
    // not block the ones after it.
    QLocalSocket silent;
    silent.connectToServer(m_path);
    ASSERT_TRUE(silent.waitForConnected(30000));
    for (const QByteArray &junk : {QByteArray("frobnicate\n"), QByteArray(200, 'x')}) {
        SCOPED_TRACE(junk.left(20).toStdString());
        QLocalSocket client;
        client.connectToServer(m_path);
        ASSERT_TRUE(client.waitForConnected(30000));
        client.write(junk);
        ASSERT_TRUE(client.waitForBytesWritten(30000));
        const QDeadlineTimer deadline(60s);
        // Server and client share this thread, so events are processed between short waits for the
        // hang-up, for at most 60 s.
        while (client.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            client.waitForDisconnected(20);
        }
        EXPECT_NE(client.state(), QLocalSocket::ConnectedState) << "the program hung up";
        EXPECT_EQ(client.readAll(), QByteArray()) << "and answered nothing";
    }
    EXPECT_EQ(sendWhileServing(m_path, 30s).delivery, CaptureRequests::Delivery::Accepted)
        << "while a connection that says nothing is still open";
    // Only the real send counts: the junk and the silent connection emitted nothing.
    EXPECT_EQ(m_captures.count(), 1);
}

TEST(CaptureRequests, AListenerThatDoesNotAnswerIsAFailureWithItsReason)
{
    QTemporaryDir dir;
    QLocalServer mute;
    ASSERT_TRUE(mute.listen(dir.filePath("mute.socket")));
    // A bare QLocalServer accepts the connection but never writes back, so the 500 ms timeout runs
    // out.
    const CaptureRequests::Sent sent = sendWhileServing(mute.fullServerName(), 500ms);
    EXPECT_EQ(sent.delivery, CaptureRequests::Delivery::Failed);
    EXPECT_EQ(sent.why, "no answer in time");
}

} // namespace
