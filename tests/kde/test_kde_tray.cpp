// The tray program on a headless KDE Plasma desktop, end to end: its hot key registered with
// KDE's shortcut service at launch, the desktop's press of it starting a capture whose overlay
// shows the desktop KWin grabbed, and a second press during the capture starting nothing.

#include "KdeDesktopFiles.h"
#include "TrayProgram.h"
#include "X11Session.h"
#include "wayland/KWinScreenShot.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumeno;
using namespace lumeno::e2e;

namespace {

constexpr int kCtrlShiftE = 0x06000045;
const QColor kDesktop(Qt::black);

QDBusMessage kglobalaccel(const QString &method, const QVariantList &arguments,
                          const QString &path = QStringLiteral("/kglobalaccel"),
                          const QString &interface = QStringLiteral("org.kde.KGlobalAccel"))
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), path,
                                                       interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

QList<int> programKeys()
{
    const QStringList action{"lumeno-ocr", "Capture Screenshot", "", ""};
    const QDBusReply<QList<int>> reply = kglobalaccel(QStringLiteral("shortcut"), {action});
    return reply.isValid() ? reply.value() : QList<int>{};
}

void pressProgramShortcut()
{
    kglobalaccel(QStringLiteral("invokeShortcut"), {QStringLiteral("Capture Screenshot")},
                 QStringLiteral("/component/lumeno_ocr"),
                 QStringLiteral("org.kde.kglobalaccel.Component"));
}

// What KWin shows now, through its screenshot (the test's desktop file grants it).
QImage desktopPicture()
{
    KWinScreenShot kwin(QDBusConnection::sessionBus());
    std::optional<QImage> picture;
    bool answered = false;
    kwin.captureWorkspace([&](ScreenshotReply::Picture answer) {
        picture = std::move(answer.image);
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 20000) || !picture)
        return {};
    return *picture;
}

// The desktop under the overlay's white veil (a third of white over it), to a rounding.
bool isVeiledDesktop(const QColor &colour)
{
    const auto veiled = [](int c) { return c * 0.67 + 255 * 0.33; };
    return std::abs(colour.red() - veiled(kDesktop.red())) <= 4 &&
           std::abs(colour.green() - veiled(kDesktop.green())) <= 4 &&
           std::abs(colour.blue() - veiled(kDesktop.blue())) <= 4;
}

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

    TrayProgram tray;
    ASSERT_TRUE(tray.launch(program, QStringLiteral("wayland"), deadAddress(), deadAddress()));
    ASSERT_TRUE(waitUntil([] { return programKeys() == QList<int>{kCtrlShiftE}; }))
        << tray.output().toStdString();

    pressProgramShortcut();
    ASSERT_TRUE(tray.waitForOutput(QStringLiteral("track init: "), 30s))
        << tray.output().toStdString();
    QImage shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = desktopPicture();
        return !shown.isNull() && isVeiledDesktop(shown.pixelColor(960, 540));
    })) << "the overlay does not show the veiled desktop: "
        << (shown.isNull() ? "no picture" : shown.pixelColor(960, 540).name().toStdString()) << "\n"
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
