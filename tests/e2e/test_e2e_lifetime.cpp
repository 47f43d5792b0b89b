// How the running tray program ends under Xvfb with openbox and tint2
// (tests/support/with-x11-session --tray): SIGTERM, as a log-out sends it, takes it through its
// event loop to a clean exit that stops the OCR server it started itself.
#include "TrayProgram.h"
#include "X11Session.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace lumeno::e2e;

namespace {

TEST(ProgramEnd, SigtermEndsTheProgramWithStatusZeroAfterItStoppedItsOwnServer)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under with-x11-session --tray";
    // Another run of this test on the machine may hold the address for a while.
    ASSERT_TRUE(waitUntil([] { return !defaultServerAnswers(); }, 300s))
        << "something else answers at " << defaultServer().toString().toStdString()
        << ", so the program would start no server of its own";

    TrayProgram program;
    ASSERT_TRUE(program.start(defaultServer(), deadAddress())) << program.output().toStdString();
    ASSERT_TRUE(program.waitForOutput("listening on " + defaultServer().toString(), 120s))
        << "the program starts its own server: " << program.output().toStdString();
    const std::vector<qint64> servers = serverChildren(program.processId());
    ASSERT_EQ(servers.size(), 1u) << "one server, the program's child";
    ASSERT_TRUE(defaultServerAnswers());
    const QString lock = QDir(program.runtimePath()).filePath("lumeno-ocr.lock");
    ASSERT_TRUE(QFileInfo::exists(lock));

    // Sends SIGTERM and waits: exit status 0, and no sanitizer report from either process.
    EXPECT_TRUE(program.stop());
    // The program waits for its child before it exits, so the child is reaped by now; a child
    // ended by the kernel's parent-death signal instead would outlive the program a little.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(servers.front())))
        << "the server outlived the program";
    EXPECT_FALSE(defaultServerAnswers());
    EXPECT_FALSE(QFileInfo::exists(lock)) << "the program's objects were destroyed";
}

} // namespace
