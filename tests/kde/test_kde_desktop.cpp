// KDE Plasma's own services as the platform layer uses them, against a real headless KWin:
// the global shortcut through org.kde.kglobalaccel and the screenshot through
// org.kde.KWin.ScreenShot2.

#include "CarbonModifiers.h"
#include "KGlobalAccelCalls.h"
#include "KdeDesktopFiles.h"
#include "wayland/KGlobalAccelHotKey.h"
#include "wayland/KWinScreenShot.h"
#include "wayland/WaylandGlobalHotKey.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace lumeno;
using test::kglobalaccel;
using test::pressProgramShortcut;

namespace {

// The Carbon modifier bits that registerHotKey takes. With key code 14, the tests expect the
// service to then hold kCtrlShiftE.
constexpr quint32 kShiftCmd = CarbonModifiers::shiftKey | CarbonModifiers::cmdKey;
constexpr int kCtrlShiftE = 0x06000045;
constexpr int kCtrlAltR = 0x0C000052;
const QColor kWindowColour(0x33, 0x66, 0xcc);

// Both conditions must hold: a KDE desktop and Qt running on Wayland.
bool insideSession()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("KDE") &&
           QGuiApplication::platformName() == QLatin1String("wayland");
}

// The component and action names are each given twice, making the four-string action id that
// kglobalaccel's calls take.
QStringList actionOf(const QString &component, const QString &action)
{
    return {component, action, component, action};
}

// The keys the service holds for an action, as it answers anyone who asks.
QList<int> keysOf(const QString &component, const QString &action)
{
    const QDBusReply<QList<int>> reply =
        kglobalaccel(QStringLiteral("shortcut"), {actionOf(component, action)});
    // A failed call gives {-1}, which never equals an empty list or a real key, so a broken
    // service cannot pass the wait for an empty list below.
    return reply.isValid() ? reply.value() : QList<int>{-1};
}

QList<int> ourKeys()
{
    return keysOf(QStringLiteral("lumeno-ocr"), QStringLiteral("Capture Screenshot"));
}

class KdeDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(insideSession()) << "runs inside tests/support/with-kde-session";
    }
};

TEST_F(KdeDesktop, TheFactoryPicksKdesOwnShortcutService)
{
    // dynamic_cast gives null when the factory picked another implementation. The temporary it
    // inspects lives to the end of the full expression.
    EXPECT_TRUE(dynamic_cast<KGlobalAccelHotKey *>(
        createWaylandGlobalHotKey(QDBusConnection::sessionBus(), QStringLiteral("KDE")).get()));
}

TEST_F(KdeDesktop, TheShortcutIsRegisteredPressedAndReplaced)
{
    KGlobalAccelHotKey hotKey(QDBusConnection::sessionBus());
    QSignalSpy pressed(&hotKey, &GlobalHotKey::pressed);
    // The third argument comes back as the pressed signal's argument: 0 here, and 3 for the second
    // registration.
    const auto first = hotKey.registerHotKey(14, kShiftCmd, 0);
    ASSERT_TRUE(first.ref) << first.why.toStdString();
    EXPECT_EQ(ourKeys(), QList<int>{kCtrlShiftE});

    pressProgramShortcut();
    // pressProgramShortcut() goes through the service, so the signal arrives asynchronously and
    // has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 1; }, 20000));
    EXPECT_EQ(pressed[0][0].toUInt(), 0u);

    // The recorder's unregister, then the recorded shortcut.
    hotKey.unregisterHotKey(*first.ref);
    const auto second =
        hotKey.registerHotKey(15, CarbonModifiers::cmdKey | CarbonModifiers::optionKey, 3);
    ASSERT_TRUE(second.ref) << second.why.toStdString();
    EXPECT_EQ(ourKeys(), QList<int>{kCtrlAltR});
    // The old key must be free for any other action once it has been replaced.
    const QDBusReply<bool> free = kglobalaccel(QStringLiteral("isGlobalShortcutAvailable"),
                                               {kCtrlShiftE, QStringLiteral("another")});
    EXPECT_TRUE(free.isValid() && free.value()) << "the old key is still taken";
    pressProgramShortcut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 2; }, 20000));
    EXPECT_EQ(pressed[1][0].toUInt(), 3u);

    // Unregistered, the action is gone and a press reaches nobody.
    hotKey.unregisterHotKey(*second.ref);
    // Polls, because the service may not drop the action at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return ourKeys().isEmpty(); }, 20000));
}

TEST_F(KdeDesktop, AKeyAnotherActionHoldsIsInUse)
{
    const QStringList other = actionOf(QStringLiteral("lumeno-test-other"), QStringLiteral("Act"));
    // The other action is registered and given the key before this program asks for the same
    // combination.
    kglobalaccel(QStringLiteral("doRegister"), {other});
    // SetPresent | NoAutoloading, as the program sets its own.
    kglobalaccel(QStringLiteral("setShortcut"),
                 {other, QVariant::fromValue(QList<int>{kCtrlShiftE}), 6u});
    ASSERT_EQ(keysOf(other[0], other[1]), QList<int>{kCtrlShiftE});

    KGlobalAccelHotKey hotKey(QDBusConnection::sessionBus());
    const auto refused = hotKey.registerHotKey(14, kShiftCmd, 0);
    EXPECT_FALSE(refused.ref);
    EXPECT_EQ(refused.why, QStringLiteral("the shortcut is in use by another program"));
    EXPECT_EQ(keysOf(other[0], other[1]), QList<int>{kCtrlShiftE}) << "the holder lost its key";
    // Another key is still ours to take.
    const auto taken = hotKey.registerHotKey(15, kShiftCmd, 0);
    EXPECT_TRUE(taken.ref) << taken.why.toStdString();

    // Removes the other component, so it does not hold kCtrlShiftE in later tests.
    kglobalaccel(QStringLiteral("unregister"), {other[0], other[1]});
}

// A window of a known colour over the whole screen, for as long as this lives.
class Swatch : public QWidget
{
public:
    // A frameless full-screen window filled with kWindowColour, so any point of the workspace
    // capture should show that colour.
    Swatch()
    {
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, kWindowColour);
        setPalette(palette);
        setWindowFlag(Qt::FramelessWindowHint);
        showFullScreen();
    }
};

std::optional<KWinScreenShot::Picture> capture(KWinScreenShot &kwin)
{
    std::optional<KWinScreenShot::Picture> answer;
    // The callback may only run from the event loop, which qWaitFor spins.
    kwin.captureWorkspace([&](KWinScreenShot::Picture picture) { answer = std::move(picture); });
    // A timeout gives nullopt, which keeps "no answer" apart from a refusal: a picture without an
    // image.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 20000))
        return std::nullopt;
    return answer;
}

TEST_F(KdeDesktop, KWinRefusesAProgramItsDesktopFileDoesNotListThenGrantsIt)
{
    Swatch swatch;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&swatch, 20000));
    KWinScreenShot kwin(QDBusConnection::sessionBus());

    // No desktop file lists this program yet, so KWin answers with a reason instead of an image.
    const auto refused = capture(kwin);
    ASSERT_TRUE(refused) << "KWin did not answer";
    EXPECT_FALSE(refused->image);
    EXPECT_TRUE(refused->why.startsWith(QLatin1String("KWin refused the screenshot")))
        << refused->why.toStdString();

    ASSERT_TRUE(test::grantKWinScreenshot(QStringLiteral("lumeno-test-kde"), test::thisProgram()));
    std::optional<KWinScreenShot::Picture> granted;
    // KWin reads the desktop files again once it sees the folder changed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Captures again on every poll until KWin, having re-read the desktop files, grants
            // the screenshot.
            granted = capture(kwin);
            return granted && granted->image;
        },
        30000))
        << (granted ? granted->why.toStdString() : "no answer");
    const QImage &image = *granted->image;
    // Kept in the working directory as an artefact of the run.
    image.save(QStringLiteral("kwin-workspace.png"));
    EXPECT_EQ(image.size(), QSize(1920, 1080));
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    // The centre of the 1920x1080 picture and a point near its bottom-left corner both lie on the
    // full-screen swatch.
    EXPECT_EQ(image.pixelColor(960, 540), kWindowColour);
    EXPECT_EQ(image.pixelColor(5, 1075), kWindowColour);
}

} // namespace
