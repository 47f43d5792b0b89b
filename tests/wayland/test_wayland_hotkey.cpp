// The global hot key on sway, which binds shortcuts itself: the program says at start how to
// bind `lumeno-ocr --capture` there and runs on without a hot key.

#include "TrayProgram.h"
#include "WaylandSession.h"

#include <gtest/gtest.h>

using namespace lumeno;
using namespace lumeno::wayland;

namespace {

TEST(WaylandHotKey, OnSwayOneLineSaysHowToBindTheCaptureAndTheProgramRunsOn)
{
    ASSERT_TRUE(insideSession()) << "runs inside tests/support/with-wayland-session";
    e2e::TrayProgram program;
    ASSERT_TRUE(program.launch(sessionProgram(QStringLiteral("lumeno-ocr")),
                               QStringLiteral("wayland"), e2e::deadAddress(), e2e::deadAddress()));
    const QString line =
        QStringLiteral("Hot key Ctrl+Shift+E not registered: this desktop binds shortcuts itself: "
                       "bind `lumeno-ocr --capture` to Ctrl+Shift+E in its keyboard settings (for "
                       "sway: bindsym Ctrl+Shift+e exec lumeno-ocr --capture)\n");
    ASSERT_TRUE(program.waitForOutput(line, 30s)) << program.output().toStdString();
    EXPECT_EQ(program.output().count(QStringLiteral("Hot key")), 1)
        << program.output().toStdString();
    for (const QString &text : {program.output(), program.errors()})
        EXPECT_FALSE(text.contains(QLatin1String("X11"))) << text.toStdString();
    EXPECT_TRUE(program.isRunning());
    EXPECT_TRUE(program.stop());
}

} // namespace
