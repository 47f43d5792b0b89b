// The Wayland desktop against the real compositor and portal: the factory's pick, the portal's
// picture cut into one image per output (also with the second at scale 2), sway's windows on the
// points the capture expects, and workspace switches.
#include "Desktop.h"
#include "Geometry.h"
#include "TrayProgram.h"
#include "WaylandSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <iostream>

namespace lumeno::wayland {
namespace {

using e2e::TrayProgram;

// Where xdg-desktop-portal-wlr leaves its picture.
const QString kPortalFile = QStringLiteral("/tmp/out.png");

// Members are built in declaration order, so the session and its virtual pointer exist before the
// panels start, and the Desktop is made in SetUp after the checks.
class WaylandDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The checks run in order: inside a session, pointer ready, Qt on its Wayland platform,
        // and only then the factory's pick, which must be WaylandDesktop by class name.
        ASSERT_TRUE(insideSession()) << "run under tests/support/with-wayland-session";
        ASSERT_TRUE(m_session.isReady()) << m_session.error().toStdString();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
        m_desktop = Desktop::create();
        ASSERT_EQ(QString::fromLatin1(m_desktop->metaObject()->className()),
                  QStringLiteral("lumeno::WaylandDesktop"));
    }

    // A panel in a colour of its own, fullscreen on every output.
    ::testing::AssertionResult startPanels()
    {
        if (!m_panels.launch(sessionProgram("wayland-test-window"), "wayland", e2e::deadAddress(),
                             e2e::deadAddress()))
            return ::testing::AssertionFailure() << "the panels' program did not start";
        // The tree may run ahead of the screen, hence the second wait below.
        if (!m_session.waitForFullscreenWindows(m_panels.processId(), promisedOutputs()))
            return ::testing::AssertionFailure() << "sway shows no fullscreen panel per output";
        // In the tree is not yet on screen: wait until the compositor draws them.
        const bool drawn = waitUntil([&] {
            // One layout pixel 3,3 inside each output's top-left, grabbed at scale 1; while any of
            // them still shows the background colour, the panels are not drawn there.
            for (const SwayOutput &output : m_session.outputs())
                if (m_session.grab(QRect(output.rect.topLeft() + QPoint(3, 3), QSize(1, 1)))
                        .pixelColor(0, 0) == backgroundColour())
                    return false;
            return true;
        });
        return drawn ? ::testing::AssertionSuccess()
                     : ::testing::AssertionFailure() << "the panels are not drawn";
    }

    std::optional<DesktopGrab> grab(const QList<DesktopScreen> &screens)
    {
        std::optional<DesktopGrab> got;
        // The answer comes through the callback; waitUntil keeps the event loop running so it can
        // arrive, and got stays empty on timeout.
        m_desktop->grabScreens(screens, [&](DesktopGrab grab) { got = std::move(grab); });
        waitUntil([&] { return got.has_value(); });
        return got;
    }

    WaylandSession m_session;
    TrayProgram m_panels;
    std::unique_ptr<Desktop> m_desktop;
};

TEST_F(WaylandDesktopTest, EachOutputGetsItsOwnPixelsAtItsRatioAndThePortalsFileIsGone)
{
    ASSERT_TRUE(startPanels());
    const QList<DesktopScreen> screens = m_desktop->screens();
    ASSERT_EQ(screens.size(), promisedOutputs());
    QElapsedTimer round;
    round.start();
    const std::optional<DesktopGrab> got = grab(screens);
    // The time from request to images, printed below.
    const qint64 ms = round.elapsed();
    ASSERT_TRUE(got.has_value()) << "no answer";
    ASSERT_EQ(got->images.size(), size_t(screens.size())) << got->why.toStdString();
    std::cout << "portal grab of " << screens.size() << " outputs, request to images: " << ms
              << " ms" << std::endl;
    // The portal's file must be gone after the desktop has read it.
    EXPECT_FALSE(QFile::exists(kPortalFile));

    for (qsizetype i = 0; i < screens.size(); ++i) {
        const DesktopScreen &screen = screens[i];
        ASSERT_TRUE(got->images[size_t(i)].has_value()) << i;
        const QImage &image = *got->images[size_t(i)];
        image.save(artifactPath(QStringLiteral("desktop-grab-%1-%2.png")
                                    .arg(promisedSecondOutputAtScale2() ? "scale2" : "two-outputs",
                                         screen.screen->name())));
        // Logical frame times the ratio: a 1920x1080 screen at ratio 2 gives 3840x2160.
        EXPECT_EQ(image.size(), (screen.frame.size() * screen.devicePixelRatio).toSize());
        EXPECT_EQ(image.devicePixelRatio(), screen.devicePixelRatio);
        // What the compositor shows at a few points of that output, as grim reads it.
        const QRect output = screen.screen->geometry();
        // Three points a few pixels inside the edges: near the top-left, a quarter across near the
        // bottom, and near the bottom-right.
        for (const QPoint &at : {QPoint(3, 3), QPoint(output.width() / 4, output.height() - 4),
                                 QPoint(output.width() - 4, output.height() - 4)}) {
            const QColor shown =
                m_session.grab(QRect(output.topLeft() + at, QSize(1, 1))).pixelColor(0, 0);
            // The layout point is scaled into the image's device pixels, (3,3) at ratio 2 reading
            // (6,6), and compared with grim's one layout pixel at scale 1.
            EXPECT_EQ(image.pixelColor((QPointF(at) * screen.devicePixelRatio).toPoint()), shown)
                << screen.screen->name().toStdString() << " at " << at.x() << ',' << at.y();
        }
    }
}

TEST_F(WaylandDesktopTest, SwaysWindowsLandOnTheirOutputsPoints)
{
    ASSERT_TRUE(startPanels());
    const QList<DesktopScreen> screens = m_desktop->screens();
    const WindowList list = m_desktop->windowList();
    ASSERT_TRUE(list.unavailable.isEmpty()) << list.unavailable.toStdString();
    // The fullscreen panels are in front, one per output, each covering its output's points.
    ASSERT_GE(list.windows.size(), screens.size());
    QList<Rect> covered;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // The first windows listed are taken to be the panels, in front at layer 0.
        ASSERT_TRUE(list.windows[i].bounds.has_value());
        EXPECT_EQ(list.windows[i].layer, 0);
        // Bounds come in native coordinates and are brought into the window server's before
        // comparing with Qt's screen geometry.
        covered.append(
            geometry::nativeToWindowServer(Rect::fromQt(*list.windows[i].bounds), screens));
    }
    // contains makes the check independent of the order in which panels were listed.
    for (const DesktopScreen &screen : screens)
        EXPECT_TRUE(covered.contains(Rect::fromQt(QRectF(screen.screen->geometry()))))
            << screen.screen->name().toStdString();
}

TEST_F(WaylandDesktopTest, ShowingAnotherWorkspaceIsASpaceChange)
{
    QSignalSpy changes(m_desktop.get(), &Desktop::activeSpaceChanged);
    // The watch subscribes once its connection is up.
    ASSERT_TRUE(waitUntil([&] {
        m_session.swaymsg({QStringLiteral("workspace"), QStringLiteral("lumeno-other")});
        m_session.swaymsg({QStringLiteral("workspace"), QStringLiteral("back_and_forth")});
        return changes.count() > 0;
    }));
    // Later changes are counted from here, so those of the warm-up loop do not count.
    const qsizetype before = changes.count();
    m_session.swaymsg({QStringLiteral("workspace"), QStringLiteral("lumeno-other")});
    EXPECT_TRUE(waitUntil([&] { return changes.count() > before; }));
    // Returns to the earlier workspace, without waiting, for the tests that follow.
    m_session.swaymsg({QStringLiteral("workspace"), QStringLiteral("back_and_forth")});
}

} // namespace
} // namespace lumeno::wayland
