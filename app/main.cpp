#include "AppDelegate.h"
#include "CaptureRequests.h"
#include "CommandLine.h"
#include "EmbeddedServer.h"
#include "Endpoints.h"
#include "GlobalHotKey.h"
#include "GraphicalSession.h"
#include "ImageSaver.h"
#include "LumenoObject.h"
#include "ScreenShotManager.h"
#include "SingleInstance.h"
#include "StandardOutput.h"
#include "TerminationSignals.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QTimer>
#include <optional>

using namespace lumeno;
using namespace std::chrono_literals;

namespace {

// The running program answers from its event loop, which a capture or a slow machine may hold
// up for a moment; one that has just taken the lock listens a moment after.
constexpr auto kAnswerTimeout = 10s;
constexpr auto kListenerWait = 10s;
constexpr int kUsageStatus = 2;

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The end of `--capture` while a program runs: its answer is all there is to do.
int relayed(const CaptureRequests::Sent &sent)
{
    if (sent.delivery == CaptureRequests::Delivery::Accepted)
        return 0;
    printLine(QStringLiteral("Lumeno OCR is running but did not take the capture request: ") +
              sent.why);
    return 1;
}

// What is answered before Qt looks for a display: help, which needs none, and a missing display,
// which Qt would answer with an abort. A command line that holds Qt's own options is read only
// once QApplication has taken them out.
std::optional<int> answerBeforeTheDisplay(const QStringList &arguments)
{
    if (CommandLine::parse(arguments).action == CommandLine::Action::Help) {
        printLine(CommandLine::help());
        return 0;
    }
    if (const std::optional<QString> missing = GraphicalSession::missing(arguments)) {
        printErrorLine(*missing);
        return 1;
    }
    return std::nullopt;
}

// `--capture` while a program runs goes to it at once, before this one has spent time on making
// its application: it is what a desktop shortcut starts.
std::optional<int> relayCaptureAtOnce(const QStringList &arguments, const QString &requests)
{
    if (CommandLine::parse(arguments).action != CommandLine::Action::Capture)
        return std::nullopt;
    const CaptureRequests::Sent sent = CaptureRequests::send(requests, kAnswerTimeout);
    if (sent.delivery == CaptureRequests::Delivery::NobodyListens)
        return std::nullopt;
    return relayed(sent);
}

// The arguments as QApplication left them: wrong ones end the program with the usage.
std::optional<int> answerWrongArguments(const CommandLine &command)
{
    if (command.action == CommandLine::Action::Wrong) {
        printErrorLine(QStringLiteral("lumeno-ocr: ") + command.why);
        printErrorLine(CommandLine::usage());
        return kUsageStatus;
    }
    if (command.action == CommandLine::Action::Help) {
        printLine(CommandLine::help());
        return 0;
    }
    return std::nullopt;
}

// The tray program, once it holds the lock, until "Quit" or a termination signal.
int runTrayProgram(QApplication &app, const CommandLine &command, const QString &requests)
{
    const auto startCapture = [] { ScreenShotManager::shared().startCapture(); };
    CaptureRequests captureRequests;
    if (const Result listening = captureRequests.listen(requests); !listening)
        printLine(QStringLiteral("lumeno-ocr --capture cannot reach this program: ") +
                  listening.why);
    // As the hot key does, a request leaves an open result popover open.
    QObject::connect(&captureRequests, &CaptureRequests::captureRequested, &app, startCapture);

    EmbeddedServer server;
    const QUrl ocrServer = makerServerBaseUrl();
    if (EmbeddedServer::isDefaultAddress(ocrServer)) {
        if (const Result started = server.start(ocrServer, EmbeddedServer::locateProgram());
            !started)
            printLine(QStringLiteral("The local OCR server is not running: ") + started.why);
    }

    const auto hotKey = GlobalHotKey::create();
    UserDefaults &defaults = UserDefaults::standard();
    LumenoObject lumenoObject(defaults);
    AppDelegate delegate(*hotKey, defaults, lumenoObject,
                         {startCapture, &ImageSaver::saveCapturedImage});
    delegate.applicationDidFinishLaunching();
    // Once the event loop runs, the program is up.
    if (command.action == CommandLine::Action::Capture)
        QTimer::singleShot(0, &app, startCapture);
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList arguments = argumentList(argc, argv);
    if (const std::optional<int> status = answerBeforeTheDisplay(arguments))
        return *status;
    SingleInstance instance;
    const QString requests = instance.pathBeside(QString::fromLatin1(CaptureRequests::kSocketName));
    if (const std::optional<int> status = relayCaptureAtOnce(arguments, requests))
        return *status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumeno-ocr"));
    // Desktops match the program's windows to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumeno-ocr"));
    // A tray program: closing the result popover must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    const CommandLine command = CommandLine::parse(QCoreApplication::arguments());
    if (const std::optional<int> status = answerWrongArguments(command))
        return *status;

    // A log-out or kill ends the program as "Quit" does, through the event loop, so that the
    // objects below are destroyed: the embedded server is stopped, not left to the kernel.
    TerminationSignals terminationSignals;
    if (const Result watched = terminationSignals.install(); !watched)
        printLine(QStringLiteral("Termination signals end the program at once: ") + watched.why);
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app,
                     &QCoreApplication::quit);

    if (const Result locked = instance.acquire(); !locked) {
        if (command.action == CommandLine::Action::Capture && instance.heldElsewhere())
            return relayed(CaptureRequests::send(requests, kAnswerTimeout, kListenerWait));
        printLine(locked.why);
        return 1;
    }
    return runTrayProgram(app, command, requests);
}
