// `lumeno-ocr --capture` under Xvfb with openbox and tint2 (tests/support/with-x11-session
// --tray), run as a desktop shortcut runs it: with the program running it veils the screen
// through the program's socket; with none running it starts the program, which captures once it
// is up; an argument the program does not know ends in the usage, and starts nothing.
#include "TrayProgram.h"
#include "X11Session.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace lumeno::e2e;

namespace {

const QString kUsage = QStringLiteral("Usage: lumeno-ocr [--capture | --help]\n");

struct Ended
{
    int status = -1;
    QString output;
    QString errors;
};

// Another start of the program, in the session and folders of the one given, run to its end.
Ended runBeside(const QString &runtime, const QString &config, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("LUMENO_CONFIG_DIR", config);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMENO_OCR_PROGRAM), arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {status, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Ended runBeside(const TrayProgram &program, const QStringList &arguments)
{
    return runBeside(program.runtimePath(), program.configPath(), arguments);
}

// The capture's panels: the program's windows that cover the screen.
long overlayCount()
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const std::vector<X11Window> windows = visibleWindows(QStringLiteral("lumeno-ocr"));
    return std::count_if(windows.begin(), windows.end(),
                         [&](const X11Window &window) { return window.geometry.size() == screen; });
}

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->geometry();
}

class CaptureCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under with-x11-session --tray";
    }
};

TEST_F(CaptureCommand, WithTheProgramRunningItVeilsTheScreenAndASecondOneStartsNothing)
{
    TrayProgram program;
    ASSERT_TRUE(program.start(deadAddress(), deadAddress())) << program.output().toStdString();
    ASSERT_FALSE(captureOverlayShown());

    const Ended asked = runBeside(program, {"--capture"});
    EXPECT_EQ(asked.status, 0) << asked.output.toStdString() << asked.errors.toStdString();
    EXPECT_EQ(asked.output, "");
    ASSERT_TRUE(waitUntil(captureOverlayShown)) << program.output().toStdString();
    saveScreenshot(screenArea(), QStringLiteral("capture-command.png"));
    EXPECT_EQ(overlayCount(), 1);

    // The program starts the capture of a request after it has answered it, and answers the next
    // one only once that is done: after the third answer the second request's panels, had it
    // made any, would be there.
    for (int request = 2; request <= 3; ++request) {
        const Ended again = runBeside(program, {"--capture"});
        EXPECT_EQ(again.status, 0) << again.output.toStdString() << again.errors.toStdString();
    }
    EXPECT_EQ(overlayCount(), 1) << "one capture, still the first";
    const Ended plain = runBeside(program, {});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.output, "Lumeno OCR is already running.\n");

    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([] { return overlayCount() == 0; })) << "Escape ends the capture";
    EXPECT_TRUE(program.isRunning());
}

TEST_F(CaptureCommand, WithNoProgramRunningItStartsOneThatCapturesOnceItIsUp)
{
    TrayProgram program;
    ASSERT_TRUE(program.launch(QStringLiteral(LUMENO_OCR_PROGRAM), QStringLiteral("xcb"),
                               deadAddress(), deadAddress(), {"--capture"}));
    ASSERT_TRUE(waitUntil(captureOverlayShown, 60s)) << program.output().toStdString();
    saveScreenshot(screenArea(), QStringLiteral("capture-command-first-start.png"));
    EXPECT_TRUE(QFileInfo::exists(QDir(program.runtimePath()).filePath("lumeno-ocr.lock")))
        << "this is the program itself, holding the lock";

    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([] { return !captureOverlayShown(); }));
    // It stays, as the tray program, and takes requests like any other start.
    EXPECT_TRUE(waitUntil([] { return !trayIconCentre().isNull(); })) << "its tray icon";
    ASSERT_TRUE(program.isRunning());
    const Ended asked = runBeside(program, {"--capture"});
    EXPECT_EQ(asked.status, 0) << asked.output.toStdString() << asked.errors.toStdString();
    EXPECT_TRUE(waitUntil(captureOverlayShown));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([] { return !captureOverlayShown(); }));
}

TEST_F(CaptureCommand, AnUnknownArgumentEndsInTheUsageAndStartsNothing)
{
    QTemporaryDir runtime;
    QTemporaryDir config;
    const Ended wrong = runBeside(runtime.path(), config.path(), {"--frob"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.errors.endsWith("lumeno-ocr: Unknown option 'frob'.\n" + kUsage))
        << wrong.errors.toStdString();
    EXPECT_EQ(wrong.output, "");
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList())
        << "no lock taken, no socket made";

    // Nor is a half-known command line passed on to a program that runs.
    TrayProgram program;
    ASSERT_TRUE(program.start(deadAddress(), deadAddress())) << program.output().toStdString();
    const Ended half = runBeside(program, {"--capture", "extra"});
    EXPECT_EQ(half.status, 2);
    EXPECT_TRUE(half.errors.endsWith("lumeno-ocr: Unknown argument 'extra'.\n" + kUsage))
        << half.errors.toStdString();
    const Ended plain = runBeside(program, {});
    EXPECT_EQ(plain.output, "Lumeno OCR is already running.\n");
    EXPECT_FALSE(captureOverlayShown());
}

} // namespace
