// The tray program on a headless KDE Plasma desktop, end to end: its hot key registered with
// KDE's shortcut service at launch, the desktop's press of it starting a capture whose overlay
// shows the desktop KWin grabbed, and a second press during the capture starting nothing.

#include "KGlobalAccelCalls.h"
#include "KWinPicture.h"
#include "KWinWindows.h"
#include "KdeDesktopFiles.h"
#include "TrayProgram.h"
#include "X11Session.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace lumeno;
using namespace lumeno::e2e;
using namespace lumeno::test;

namespace {

constexpr int kCtrlShiftE = 0x06000045;
const QColor kDesktop(Qt::black);
const QColor kWindowColour(0x33, 0x66, 0xcc);
const QString kWindowCaption = QStringLiteral("a window under the capture");

// What lies under the overlay's white veil (a third of white over it), to a rounding.
bool isVeiled(const QColor &shown, const QColor &under)
{
    const auto veiled = [](int c) { return c * 0.67 + 255 * 0.33; };
    return std::abs(shown.red() - veiled(under.red())) <= 4 &&
           std::abs(shown.green() - veiled(under.green())) <= 4 &&
           std::abs(shown.blue() - veiled(under.blue())) <= 4;
}

// A window of one colour, so that the overlay's picture shows what the desktop showed: a blank
// grab would veil black there.
class ColourWindow : public QWidget
{
public:
    ColourWindow()
    {
        setWindowTitle(kWindowCaption);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, kWindowColour);
        setPalette(colours);
        resize(400, 300);
        show();
    }
};

TEST(KdeTray, TheDesktopsPressOfTheRegisteredHotKeyCapturesWhatKWinShows)
{
    ASSERT_EQ(QGuiApplication::platformName(), "wayland") << "runs inside with-kde-session";
    const QString program = QDir(qEnvironmentVariable("LUMENO_KDE_BIN")).filePath("lumeno-ocr");
    ASSERT_TRUE(test::grantKWinScreenshot(QStringLiteral("lumeno-ocr"), program));
    ASSERT_TRUE(
        test::grantKWinScreenshot(QStringLiteral("lumeno-test-kde-tray"), test::thisProgram()));

    // A desktop without Plasma's shell shows KWin's bare black workspace; nothing of the test
    // covers it, as a window of another program might lie above the overlay for a moment.
    ASSERT_TRUE(waitUntil([] {
        const QImage picture = desktopPicture();
        return !picture.isNull() && picture.pixelColor(960, 540) == kDesktop;
    })) << "KWin does not grant the test its screenshot, or shows more than its workspace";

    ColourWindow window;
    KWinWindows windows(QDBusConnection::sessionBus());
    std::optional<KWinWindow> placed;
    ASSERT_TRUE(waitUntil([&] {
        placed = windows.find(QCoreApplication::applicationPid(), kWindowCaption);
        const QImage picture = placed ? desktopPicture() : QImage();
        return !picture.isNull() && picture.pixelColor(placed->client.center()) == kWindowColour;
    })) << "KWin does not show the test's window: " << windows.error().toStdString();
    const QPoint onWindow = placed->client.center();
    // A corner of the desktop the window leaves bare, inside the highlight's outline.
    const QPoint bare =
        placed->frame.contains(QPoint(40, 1040)) ? QPoint(1880, 40) : QPoint(40, 1040);

    TrayProgram tray;
    ASSERT_TRUE(tray.launch(program, QStringLiteral("wayland"), deadAddress(), deadAddress()));
    ASSERT_TRUE(waitUntil([] { return programKeys() == QList<int>{kCtrlShiftE}; }))
        << tray.output().toStdString();

    pressProgramShortcut();
    ASSERT_TRUE(tray.waitForOutput(QStringLiteral("track init: "), 30s))
        << tray.output().toStdString();
    // The panels come once KWin's picture is in: with the window gone from the desktop now, only
    // the frozen picture still shows it, veiled, or clear where the pointer's screen is
    // highlighted (the whole screen, as KDE lists no windows to pick).
    window.hide();
    const auto frozen = [](const QColor &shown, const QColor &under) {
        return shown == under || isVeiled(shown, under);
    };
    QImage shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = desktopPicture();
        return !shown.isNull() && frozen(shown.pixelColor(onWindow), kWindowColour) &&
               frozen(shown.pixelColor(bare), kDesktop);
    })) << "the overlay does not show the frozen desktop: "
        << (shown.isNull() ? "no picture"
                           : (shown.pixelColor(bare).name() + ' ' +
                              shown.pixelColor(onWindow).name())
                                 .toStdString())
        << "\n"
        << tray.output().toStdString();
    shown.save(QStringLiteral("kde-capture-overlay.png"));

    // A press during the capture starts nothing: the capture prints its start once.
    pressProgramShortcut();
    QTest::qWait(1500);
    EXPECT_EQ(tray.output().count(QStringLiteral("track init: ")), 1)
        << tray.output().toStdString();
    for (const QString &text : {tray.output(), tray.errors()})
        EXPECT_FALSE(text.contains(QLatin1String("X11"))) << text.toStdString();
    EXPECT_FALSE(tray.output().contains(QLatin1String("Hot key"))) << tray.output().toStdString();
    EXPECT_TRUE(tray.stop());
}

} // namespace
