/*
 * Drives the launch-time pieces of the program through real processes, files and signals.
 * EmbeddedServer runs a shell script written into a temporary folder, which records its pid and
 * arguments beside itself and then sleeps; the tests poll those files to learn what was started
 * and whether it ended. RestartBackoff supplies the delays that the server's restart messages
 * report. SingleInstance is checked through lock files, OverlayView by painting it into an image,
 * and TerminationSignals by raising each signal it claims and waiting for it on the event loop.
 */
#include "EmbeddedServer.h"
#include "OutputCapture.h"
#include "OverlayView.h"
#include "RestartBackoff.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace lumeno;

namespace {

// Gone, or a zombie nobody reaps: the orphan's new parent may not wait for it.
bool hasEnded(pid_t pid)
{
    // A missing /proc entry means the pid is gone. Otherwise the state letter follows the last ')'
    // and a space, since the command name in parentheses may itself hold ')'. In "1234 (sleep) Z
    // 1" the ')' is at 11 and index 13 holds 'Z'.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

TEST(EmbeddedServer, OnlyTheDefaultLoopbackAddressIsServedByTheProgram)
{
    EXPECT_TRUE(EmbeddedServer::isDefaultAddress(QUrl("http://127.0.0.1:18765")));
    EXPECT_TRUE(EmbeddedServer::isDefaultAddress(QUrl("http://127.0.0.1:18765/")));
    EXPECT_FALSE(EmbeddedServer::isDefaultAddress(QUrl("http://127.0.0.1:18766")));
    EXPECT_FALSE(EmbeddedServer::isDefaultAddress(QUrl("http://10.0.0.5:18765")));
    EXPECT_FALSE(EmbeddedServer::isDefaultAddress(QUrl("https://127.0.0.1:18765")));
}

// A stand-in server program that records its arguments and stays up until it is told to end.
class FakeServerProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.filePath("fake-server");
        QFile script(m_program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // exec keeps the shell's pid for sleep, so the recorded pid is the very process the server
        // runs, and it lives at most 60 s.
        script.write("#!/bin/sh\necho $$ > \"$0.pid\"\necho \"$@\" > \"$0.args\"\nexec sleep 60\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }

    QString recorded(const char *what) const
    {
        // Empty while the file is not written yet, which is what the tests poll on.
        QFile file(m_program + what);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }
    QString recordedArguments() const { return recorded(".args"); }

    static quint16 freePort()
    {
        // Port 0 lets the system pick an unused port; the probe closes when it goes out of scope,
        // leaving the port for the server to bind.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    QTemporaryDir m_dir;
    QString m_program;
};

TEST_F(FakeServerProgram, NothingAnsweringStartsTheServerOnThatAddressAndStopEndsIt)
{
    const quint16 port = freePort();
    EmbeddedServer server;
    const Result started = server.start(QUrl(QString("http://127.0.0.1:%1").arg(port)), m_program);
    ASSERT_TRUE(started.ok) << started.why.toStdString();
    EXPECT_TRUE(server.isRunning());
    // The script writes its files only once it runs, so the arguments are waited for rather than
    // read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recordedArguments().isEmpty(); }, 30000));
    EXPECT_EQ(recordedArguments(), QString("--host 127.0.0.1 --port %1 --workers-per-request %2")
                                       .arg(port)
                                       .arg(QThread::idealThreadCount()));
    server.stop();
    EXPECT_FALSE(server.isRunning());
}

TEST_F(FakeServerProgram, AServerAlreadyAnsweringIsUsedAsItIs)
{
    QTcpServer running;
    ASSERT_TRUE(running.listen(QHostAddress::LocalHost, 0));
    EmbeddedServer server;
    const Result started =
        server.start(QUrl(QString("http://127.0.0.1:%1").arg(running.serverPort())), m_program);
    // Something already listens on the port, so start succeeds without launching the script and
    // the server holds no child.
    EXPECT_TRUE(started.ok);
    EXPECT_FALSE(server.isRunning());
}

TEST_F(FakeServerProgram, TheChildDoesNotOutliveItsOwner)
{
    pid_t pid = 0;
    {
        EmbeddedServer server;
        ASSERT_TRUE(server.start(QUrl(QString("http://127.0.0.1:%1").arg(freePort())), m_program));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recordedArguments().isEmpty(); }, 30000));
        pid = recorded(".pid").toInt();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(kill(pid, 0), 0);
    }
    // Signal 0 sends nothing and only checks the pid; -1 after the scope shows the destructor left
    // no process with that pid.
    EXPECT_EQ(kill(pid, 0), -1);
}

TEST_F(FakeServerProgram, TheChildEndsWhenItsOwnerIsKilled)
{
    const pid_t owner = fork();
    ASSERT_NE(owner, -1);
    // The forked owner never reaches EmbeddedServer's destructor, so only what start arranged can
    // end the child once the owner is killed.
    if (owner == 0) {
        // The owner starts the server and is killed before it can stop it.
        EmbeddedServer server;
        server.start(QUrl(QString("http://127.0.0.1:%1").arg(freePort())), m_program);
        for (;;)
            pause();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorded(".pid").isEmpty(); }, 30000));
    const pid_t child = recorded(".pid").toInt();
    kill(owner, SIGKILL);
    // Reaping the owner orphans the script, which is why hasEnded also accepts a zombie.
    waitpid(owner, nullptr, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasEnded(child); }, 30000));
}

TEST_F(FakeServerProgram, AKilledChildIsStartedAgainAtOnceUntilTheOwnStop)
{
    test::OutputCapture output;
    const quint16 port = freePort();
    EmbeddedServer server;
    ASSERT_TRUE(server.start(QUrl(QString("http://127.0.0.1:%1").arg(port)), m_program));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorded(".pid").isEmpty(); }, 30000));
    const pid_t first = recorded(".pid").toInt();
    // Removing the records first means the next wait can only succeed on files the restarted child
    // writes.
    QFile::remove(m_program + ".pid");
    QFile::remove(m_program + ".args");

    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorded(".pid").isEmpty(); }, 30000))
        << output.text().toStdString();
    const pid_t second = recorded(".pid").toInt();
    EXPECT_NE(second, first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recordedArguments().isEmpty(); }, 30000));
    EXPECT_EQ(recordedArguments(), QString("--host 127.0.0.1 --port %1 --workers-per-request %2")
                                       .arg(port)
                                       .arg(QThread::idealThreadCount()));
    // A first end by a signal restarts at once, so the message carries no delay.
    EXPECT_EQ(output.text(), "The local OCR server ended by a signal; starting it again\n");

    server.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasEnded(second); }, 30000));
    // Gives a restart that the stop might trigger time to show before the checks below.
    QTest::qWait(200);
    EXPECT_FALSE(server.isRunning()) << "the program's own stop is no end to make up for";
    EXPECT_EQ(output.text().count("starting it again"), 1);
}

TEST_F(FakeServerProgram, AChildThatKeepsEndingIsStartedAgainAfterALongerWaitEachTime)
{
    QFile script(m_program);
    // Truncate is needed because the new script is shorter than the old one; it exits with status
    // 3 at once, so every start ends quickly.
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\nexit 3\n");
    script.close();
    test::OutputCapture output;
    EmbeddedServer server;
    ASSERT_TRUE(server.start(QUrl(QString("http://127.0.0.1:%1").arg(freePort())), m_program));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return output.text().count("starting it again") >= 3; }, 60000))
        << output.text().toStdString();
    server.stop();
    const QStringList lines = output.text().split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    // The first end restarts at once, and each quick end after it doubles the wait: 1 s, then 2 s.
    EXPECT_EQ(lines.at(0), "The local OCR server exited with status 3; starting it again");
    EXPECT_EQ(lines.at(1), "The local OCR server exited with status 3; starting it again in 1 s");
    EXPECT_EQ(lines.at(2), "The local OCR server exited with status 3; starting it again in 2 s");
}

TEST(RestartBackoff, WaitsLongerWhileTheChildKeepsEndingAndStartsOverAfterASteadyRun)
{
    using namespace std::chrono_literals;
    struct End
    {
        std::chrono::milliseconds ranFor;
        std::chrono::milliseconds delay;
    };
    // Traced: a short run after a restart at once waits 1 s, and each further short run doubles
    // the wait through 2, 4, 8 and 16 s, capped at 30 s where 32 would follow. 59 s still counts
    // as short, while a run of 60 s or 10 min resets the wait to 0, and the doubling starts again
    // at 1 s.
    const std::vector<End> ends{{2h, 0ms}, {100ms, 1s},  {3s, 2s},    {0ms, 4s},  {59s, 8s},
                                {1s, 16s}, {1s, 30s},    {1s, 30s},   {60s, 0ms}, {1s, 1s},
                                {2s, 2s},  {10min, 0ms}, {10min, 0ms}};
    RestartBackoff backoff;
    for (size_t i = 0; i < ends.size(); ++i)
        EXPECT_EQ(backoff.nextDelay(ends[i].ranFor), ends[i].delay) << "end " << i;
}

TEST(EmbeddedServer, AMissingProgramIsReportedWithAReason)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    EmbeddedServer server;
    // The port is closed again, so start would launch a program; an empty path and one that does
    // not exist must both be refused, and nothing may be left running.
    const Result missing = server.start(QUrl(QString("http://127.0.0.1:%1").arg(port)), QString());
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.why.isEmpty());
    const Result broken =
        server.start(QUrl(QString("http://127.0.0.1:%1").arg(port)), "/nonexistent/server");
    EXPECT_FALSE(broken.ok);
    EXPECT_FALSE(server.isRunning());
}

TEST(SingleInstance, ASecondProgramIsToldTheFirstIsRunning)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lumeno-ocr.lock");
    SingleInstance first(path);
    ASSERT_TRUE(first.acquire().ok);
    SingleInstance second(path);
    const Result refused = second.acquire();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.why, "Lumeno OCR is already running.");
}

TEST(SingleInstance, TheLockOfAKilledProgramIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lumeno-ocr.lock");
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // The forked child takes the lock through QLockFile and leaves with _exit, so no destructor
    // releases it and the lock file stays behind; exit status 0 confirms the lock was held.
    if (child == 0) {
        QLockFile lock(path);
        lock.tryLock(0);
        _exit(lock.isLocked() ? 0 : 1); // ends without releasing, like a killed program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(path));
    SingleInstance next(path);
    // The process named in the lock file has ended, so acquire must take the lock over rather than
    // report another running copy.
    EXPECT_TRUE(next.acquire().ok);
}

TEST(SingleInstance, TheDefaultLockLivesInTheSessionRuntimeFolder)
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(SingleInstance::defaultLockPath(), runtime.filePath("lumeno-ocr.lock"));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(SingleInstance::defaultLockPath().startsWith(QDir::tempPath()));
}

} // namespace

namespace {

TEST(OverlayView, OutlinesTheFirstWindowsFrameAndAPressOrdersItsWindowOut)
{
    QWidget first;
    first.setGeometry(60, 50, 120, 80);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    QWidget target;
    target.show();
    OverlayView overlay;
    overlay.setOverlayWindow(&target);
    overlay.resize(400, 300);

    QImage drawn(overlay.size(), QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        overlay.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const QRect frame = QGuiApplication::topLevelWindows().constFirst()->frameGeometry();
    // The frame, with 8 px to spare on each side, must lie inside the overlay, or the samples
    // around its edges would fall outside the image.
    ASSERT_TRUE(QRect(QPoint(), overlay.size()).contains(frame.adjusted(-8, -8, 8, 8)));
    const QColor inside = drawn.pixelColor(frame.center());
    // The white under the frame is wiped out; what is left is black at 0.2 over its own faint
    // shadow.
    EXPECT_EQ(inside.red(), 0);
    EXPECT_EQ(inside.green(), 0);
    EXPECT_EQ(inside.blue(), 0);
    // Black at 0.2 opacity is alpha 51; the shadow beneath raises it, up to 110 at most.
    EXPECT_GE(inside.alpha(), 51);
    EXPECT_LE(inside.alpha(), 110);
    const QColor edge = drawn.pixelColor(frame.center().x(), frame.top());
    EXPECT_GT(edge.red(), 150);
    EXPECT_LT(edge.green(), 100) << "stroked in red";
    const QColor shadow = drawn.pixelColor(frame.center().x(), frame.bottom() + 4);
    EXPECT_LT(shadow.red(), 250) << "a shadow falls below the frame";
    // A point 30 px right of the frame and 6 px above it gets neither outline nor shadow, so it
    // keeps the white fill.
    EXPECT_EQ(drawn.pixelColor(frame.right() + 30, frame.top() - 6), QColor(Qt::white));
    // Beside the other tests' pictures, in the build folder two levels above this program.
    const QDir artifacts(QCoreApplication::applicationDirPath() + "/../../test-artifacts");
    QDir().mkpath(artifacts.path());
    drawn.save(artifacts.absoluteFilePath("overlay-view.png"));

    QTest::mouseClick(&overlay, Qt::LeftButton);
    // A press anywhere on the overlay hides the window it was given.
    EXPECT_FALSE(target.isVisible());
}

} // namespace

TEST(TerminationSignals, EachSignalReachesTheEventLoopAndTheFormerHandlersComeBack)
{
    struct sigaction before = {};
    // Passing a null new action only reads SIGHUP's current handler, for comparison once the
    // watcher is gone.
    sigaction(SIGHUP, nullptr, &before);
    std::vector<int> received;
    {
        TerminationSignals watcher;
        ASSERT_TRUE(watcher.install());
        TerminationSignals second;
        EXPECT_FALSE(second.install()) << "one holder of the signals at a time";
        QObject::connect(&watcher, &TerminationSignals::received,
                         [&](int signalNumber) { received.push_back(signalNumber); });
        // Each would end this test program, were it not handled.
        for (int signalNumber : TerminationSignals::kSignals)
            ASSERT_EQ(raise(signalNumber), 0);
        // raise runs the handler before it returns, yet nothing has reached the slot: delivery
        // needs the event loop, which only qWaitFor spins.
        EXPECT_TRUE(received.empty()) << "the handler only writes into the pipe";
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 3; }, 30000));
        // The test expects kSignals to hold exactly these three, received in the order raised.
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
    }
    struct sigaction after = {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    TerminationSignals next;
    EXPECT_TRUE(next.install()) << "a released watcher lets the next one in";
}
