// A capture on a desktop that has to be asked for its picture, that cannot tell where the mouse
// is, and whose panels are Wayland windows: what the capture does before, while and after it
// waits, and where it takes the mouse from.
#include "CaptureNotifications.h"
#include "FakeDesktop.h"
#include "OffscreenScreens.h"
#include "NotificationCenter.h"
#include "ScreenShotController.h"
#include "ScreenShotManager.h"
#include "ScreenShotView.h"
#include "ScreenShotWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace lumeno;

namespace {

using test::leftScreen;
using test::primaryScreen;

void drain()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Straight to the panel, with no turn of the event loop that could bring the confirmed image back.
void sendMouse(QWidget &panel, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    QMouseEvent event(type, at, panel.mapToGlobal(at), button, held, {});
    QApplication::sendEvent(&panel, &event);
}

int capturePanels()
{
    int panels = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        panels += qobject_cast<ScreenShotWindow *>(w) != nullptr;
    return panels;
}

class CaptureRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_desktop.setScreens({primaryScreen(), leftScreen()});
        m_desktop.setMouseLocation({400, 300});
        // Away from every screen: a panel shown under the pointer learns from its enter event
        // where the pointer is, as on a real desktop.
        QCursor::setPos(5000, 5000);
        NotificationCenter::defaultCenter().addObserver(
            &m_observer, kNotifyCaptureEnd, [this](const Notification &n) { m_ends.push_back(n); });
    }
    void TearDown() override
    {
        manager().endCapture(std::nullopt);
        drain();
        EXPECT_LE(m_desktop.mostGrabsWaiting(), 1) << "a grab asked for while one was out";
    }

    // The X11 road unless a test picks another before its first use.
    ScreenShotManager &manager(PanelRoad road = PanelRoad::x11)
    {
        if (!m_manager)
            m_manager = std::make_unique<ScreenShotManager>(m_desktop, road);
        return *m_manager;
    }
    ScreenShotController &controller(size_t i) { return *manager().windowControllerArray().at(i); }
    ScreenShotWindow &panel(size_t i) { return *controller(i).window(); }
    ScreenShotView &view(size_t i) { return *panel(i).contentView(); }
    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return !m_ends.empty(); }, 20000);
    }

    FakeDesktop m_desktop;
    std::unique_ptr<ScreenShotManager> m_manager;
    QObject m_observer;
    std::vector<Notification> m_ends;
};

} // namespace

TEST_F(CaptureRoadTest, TheCaptureIsOpenWhileItsGrabIsAwaitedAndItsPanelsComeWithIt)
{
    m_desktop.setAnswerLater(true);
    testing::internal::CaptureStdout();
    manager().startCapture();
    EXPECT_TRUE(manager().isWorking());
    EXPECT_TRUE(manager().windowControllerArray().empty());
    EXPECT_EQ(capturePanels(), 0);
    manager().startCapture();
    drain();
    EXPECT_EQ(m_desktop.grabRequestCount(), 1) << "a second start while waiting started nothing";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    ASSERT_TRUE(m_desktop.answerGrab());
    ASSERT_EQ(manager().windowControllerArray().size(), 2u);
    EXPECT_EQ(manager().captureState(), CaptureState::highlight);
    EXPECT_TRUE(panel(0).isVisible());
    EXPECT_TRUE(panel(1).isVisible());
    EXPECT_FALSE(panel(0).backgroundImage().isNull());
    EXPECT_EQ(m_desktop.windowListCount(), 1);
    EXPECT_TRUE(m_ends.empty());
}

// Refused at once or, like a time-out, after a wait: the capture ends as a cancel does, with one
// line saying why and no panel, so never a black overlay.
struct RefusalCase
{
    const char *name;
    bool later;
    const char *why;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class CaptureRefusal : public CaptureRoadTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(CaptureRefusal, EndsWithoutAnImageAndSaysWhy)
{
    m_desktop.setAnswerLater(GetParam().later);
    m_desktop.setRefusal(QString::fromUtf8(GetParam().why));
    testing::internal::CaptureStdout();
    manager().startCapture();
    const int panelsWhileWaiting = capturePanels();
    m_desktop.answerGrab();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(panelsWhileWaiting, 0);
    EXPECT_EQ(out, std::string("no screenshot: ") + GetParam().why +
                       "\npost endcapture: kNotifyCaptureEnd\n");
    EXPECT_FALSE(manager().isWorking());
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_FALSE(m_ends[0].userInfo.has_value());
    drain();
    EXPECT_EQ(capturePanels(), 0);

    // The next capture asks again.
    m_desktop.setRefusal(std::nullopt);
    manager().startCapture();
    m_desktop.answerGrab();
    EXPECT_EQ(manager().windowControllerArray().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CaptureRefusal,
    ::testing::Values(RefusalCase{"at_once", false,
                                  "the desktop's screenshot permission was refused"},
                      RefusalCase{"after_a_wait", true, "the desktop did not answer within 5 s"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CaptureRoadTest, AChangeWhileTheGrabIsAwaitedCancelsAndTheLateGrabOpensNothing)
{
    m_desktop.setAnswerLater(true);
    manager().startCapture();
    testing::internal::CaptureStdout();
    m_desktop.emitActiveSpaceChanged({});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "--space changed-- {}\npost endcapture: kNotifyCaptureEnd\n");
    EXPECT_FALSE(manager().isWorking());
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_FALSE(m_ends[0].userInfo.has_value());

    ASSERT_TRUE(m_desktop.answerGrab());
    drain();
    EXPECT_EQ(capturePanels(), 0);
    EXPECT_EQ(m_ends.size(), 1u);
}

// The desktop takes one grab at a time: a capture started while a cancelled one's grab is still
// out waits for it to come back, then asks for its own, taken after the change.
TEST_F(CaptureRoadTest, ACaptureStartedWhileACancelledGrabIsOutAsksOnceItIsBack)
{
    m_desktop.setAnswerLater(true);
    manager().startCapture();
    m_desktop.emitScreenParametersChanged({});
    manager().startCapture();
    EXPECT_TRUE(manager().isWorking());
    EXPECT_EQ(m_desktop.grabRequestCount(), 1);

    ASSERT_TRUE(m_desktop.answerGrab());
    EXPECT_TRUE(manager().windowControllerArray().empty()) << "the stale grab opened panels";
    EXPECT_EQ(m_desktop.grabRequestCount(), 2);
    EXPECT_EQ(m_desktop.windowListCount(), 2);
    ASSERT_TRUE(m_desktop.answerGrab());
    EXPECT_EQ(manager().windowControllerArray().size(), 2u);
    EXPECT_EQ(m_ends.size(), 1u);
}

TEST_F(CaptureRoadTest, WithoutAWindowListTheDesktopSaysSoOnceAndAClickTakesTheScreen)
{
    m_desktop.setScreens({primaryScreen()});
    m_desktop.setWindowListUnavailable(QStringLiteral("no window pick here"));
    testing::internal::CaptureStdout();
    manager().startCapture();
    manager().endCapture(std::nullopt);
    manager().startCapture();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("no window pick here\n"), 0u);
    EXPECT_EQ(out.find("no window pick here", 1), std::string::npos);
    EXPECT_EQ(controller(0).selection().captureWindowRect, (Rect{0, 0, 800, 600}));
}

// Where the desktop cannot tell, the position comes from the panels' own events. The window at
// root (100, 100, 200, 200) is global (100, 300, 200, 200) on the primary screen.
TEST_F(CaptureRoadTest, AnUnknownMouseHighlightsNothingUntilAPanelEventSaysWhereItIs)
{
    m_desktop.setMouseUnknown();
    m_desktop.setWindowList({{QRectF(100, 100, 200, 200), 0}});
    manager().startCapture();
    drain();
    EXPECT_FALSE(view(0).image().has_value());
    EXPECT_FALSE(view(1).image().has_value());

    QTest::mouseMove(panel(0).windowHandle(), QPoint(150, 150));
    drain();
    ASSERT_TRUE(view(0).image().has_value());
    EXPECT_EQ(view(0).drawingRect(), (Rect{100, 300, 200, 200}));
    EXPECT_EQ(manager().mouse().location(), (Point{150, 449}));

    // Onto the left screen: no leave reaches the primary's panel, yet it lets go.
    QTest::mouseMove(panel(1).windowHandle(), QPoint(100, 300));
    drain();
    EXPECT_FALSE(view(0).image().has_value()) << "two highlights at once";
    ASSERT_TRUE(view(1).image().has_value());
    EXPECT_EQ(view(1).drawingRect(), (Rect{0, 0, 640, 480}));

    // A drag there, its ends in that panel's pixels: global (-600, 300) to (-501, 349).
    QTest::mousePress(panel(1).windowHandle(), Qt::LeftButton, {}, QPoint(40, 199));
    sendMouse(panel(1), QEvent::MouseMove, {139, 150}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(controller(1).selection().captureWindowRect, (Rect{-600, 300, 100, 50}));
    QTest::mouseRelease(panel(1).windowHandle(), Qt::LeftButton, {}, QPoint(139, 150));
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(m_ends[0].userInfo.has_value());
    EXPECT_EQ(m_ends[0].userInfo->value(kCaptureImageKey).value<QImage>().size(), QSize(200, 100));
}

// A Wayland compositor tells a surface where the pointer entered it and sends no motion until it
// moves: the highlight is there from the enter.
TEST_F(CaptureRoadTest, APanelHighlightsFromThePointersEnter)
{
    m_desktop.setMouseUnknown();
    m_desktop.setWindowList({{QRectF(100, 100, 200, 200), 0}});
    manager().startCapture();
    drain();
    ASSERT_FALSE(view(0).image().has_value());
    QEnterEvent enter(QPointF(150, 150), QPointF(150, 150),
                      panel(0).mapToGlobal(QPointF(150, 150)));
    QApplication::sendEvent(&panel(0), &enter);
    drain();
    ASSERT_TRUE(view(0).image().has_value());
    EXPECT_EQ(view(0).drawingRect(), (Rect{100, 300, 200, 200}));
    EXPECT_FALSE(view(1).image().has_value());
}

TEST_F(CaptureRoadTest, AWaylandPanelIsAnOrdinaryFullScreenWindowOnItsOutputWithTheFocus)
{
    manager(PanelRoad::wayland).startCapture();
    drain();
    for (size_t i = 0; i < 2; ++i) {
        const ScreenShotWindow &p = panel(i);
        EXPECT_TRUE(p.isVisible());
        EXPECT_TRUE(p.windowState() & Qt::WindowFullScreen);
        EXPECT_EQ(p.windowFlags() & ~(Qt::Window | Qt::FramelessWindowHint), Qt::WindowFlags())
            << "a window hint beyond frameless: " << p.windowFlags().toInt();
        EXPECT_FALSE(p.testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(p.windowHandle()->screen(), controller(i).screen().screen);
        EXPECT_EQ(p.geometry(), controller(i).screen().screen->geometry());
        EXPECT_FALSE(p.backgroundImage().isNull());
    }
    // The desktop's mouse is not what a Wayland capture goes by.
    EXPECT_FALSE(view(0).image().has_value());
    QTest::keyClick(&panel(1), Qt::Key_Escape);
    EXPECT_FALSE(manager().isWorking());
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_FALSE(m_ends[0].userInfo.has_value());
}

// Only a focused Wayland window may set the clipboard: the panels stay, taking nothing from the
// user, until the confirmed image is there, and go when the capture ends.
TEST_F(CaptureRoadTest, AWaylandCaptureSetsTheClipboardWhileItsPanelsAreStillUp)
{
    m_desktop.setScreens({primaryScreen()});
    manager(PanelRoad::wayland).startCapture();
    drain();
    QPointer<ScreenShotWindow> shown = &panel(0);
    std::optional<bool> visibleAtClipboard;
    const QMetaObject::Connection watch =
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] {
            if (!visibleAtClipboard)
                visibleAtClipboard = shown && shown->isVisible();
        });
    sendMouse(*shown, QEvent::MouseMove, {400, 300}, Qt::NoButton, Qt::NoButton);
    sendMouse(*shown, QEvent::MouseButtonPress, {400, 300}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(*shown, QEvent::MouseButtonRelease, {400, 300}, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(manager().isConfirming());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->backgroundImage().isNull()) << "a panel still up shows its grab";
    EXPECT_EQ(manager().captureState(), CaptureState::adjust);
    QTest::keyClick(shown.data(), Qt::Key_Escape);
    sendMouse(*shown, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(*shown, QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(manager().isConfirming()) << "the confirmed image was given up";
    EXPECT_EQ(controller(0).selection().captureWindowRect, (Rect{0, 0, 800, 600}));
    ASSERT_TRUE(waitForEnd());
    QObject::disconnect(watch);
    EXPECT_EQ(visibleAtClipboard, std::optional<bool>(true));
    ASSERT_EQ(m_ends.size(), 1u);
    ASSERT_TRUE(m_ends[0].userInfo.has_value());
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(800, 600));
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
}
