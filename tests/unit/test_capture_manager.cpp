/*
 * Drives ScreenShotManager against a FakeDesktop to check a capture end to end. startCapture grabs
 * every screen and opens one panel per screen, each with its own controller. The controllers'
 * mouse handlers move the shared capture state and the highlighted or dragged selection, and each
 * view shows the selection over its grab under a veil. A confirmation hides every panel, makes the
 * image on the thread pool, and then ends the capture, posting kNotifyCaptureEnd with the image or
 * with no user info; the fixture records each post in m_ends. Tests call the controllers' handlers
 * directly and then drain, so that queued calls and deferred deletes run before the checks.
 */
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
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QThreadPool>
#include <cmath>
#include <gtest/gtest.h>

using namespace lumeno;

namespace {

using test::leftScreen;
using test::primaryScreen;

DesktopWindow window(QRectF bounds, qint32 layer = 0)
{
    // Bounds are native pixels, y down. Layer 0 is the ordinary window level that the pick cases
    // compare against.
    return {bounds, layer};
}

void drain()
{
    // processEvents does not run deferred deletes posted at the current loop level, so they are
    // sent explicitly. Repeating the pair lets events posted while handling earlier ones run as
    // well.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class CaptureManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with only the primary screen and the mouse at (400, 300), the centre of
        // its 800 by 600 points.
        m_desktop.setScreens({primaryScreen()});
        m_desktop.setMouseLocation({400, 300});
        // The observer records every end notification in m_ends, the one place tests read the
        // outcome from.
        NotificationCenter::defaultCenter().addObserver(
            &m_observer, kNotifyCaptureEnd, [this](const Notification &n) { m_ends.push_back(n); });
    }
    void TearDown() override
    {
        // Ends any capture a test left open, so no panel or controller outlives the test. A second
        // end posts nothing, as EndPostsOnce shows.
        m_manager.endCapture(std::nullopt);
        drain();
    }

    // at() throws on a missing index instead of reading past the end.
    ScreenShotController &controller(size_t i) { return *m_manager.windowControllerArray().at(i); }
    // A confirmation's image is made on the thread pool; the capture ends when it is back.
    bool waitForEnd()
    {
        // qWaitFor keeps processing events, which delivers the thread pool's result. It returns
        // false after 20 seconds without an end.
        return QTest::qWaitFor([this] { return !m_ends.empty(); }, 20000);
    }
    ScreenShotView &view(size_t i) { return *controller(i).window()->contentView(); }
    void moveMouse(size_t screen, QPointF to)
    {
        // The new location is set first so the controller sees it when told of the move.
        m_desktop.setMouseLocation(to);
        controller(screen).onMouseMoved(0);
        drain();
    }

    FakeDesktop m_desktop;
    // Declared after m_desktop, so the manager is built from an existing desktop and destroyed
    // before it.
    ScreenShotManager m_manager{m_desktop};
    QObject m_observer;
    std::vector<Notification> m_ends;
};

} // namespace

TEST_F(CaptureManagerTest, StartOpensOnePanelPerScreenAndTakesTheWindowListOnce)
{
    m_desktop.setScreens({primaryScreen(), leftScreen()});
    m_manager.startCapture();
    // A second start while a capture is open is ignored. So the window list is read once and each
    // of the two screens is grabbed once.
    m_manager.startCapture();
    ASSERT_TRUE(m_manager.isWorking());
    EXPECT_EQ(m_manager.captureState(), CaptureState::highlight);
    ASSERT_EQ(m_manager.windowControllerArray().size(), 2u);
    EXPECT_EQ(m_desktop.windowListCount(), 1);
    EXPECT_EQ(m_desktop.grabCount(), 2);
    EXPECT_TRUE(controller(0).window()->isVisible());
    EXPECT_TRUE(controller(1).window()->isVisible());
    // The left panel covers that screen's Qt geometry, 640 points left of the primary and 100 rows
    // down.
    EXPECT_EQ(controller(1).window()->geometry(), QRect(-640, 100, 640, 480));
}

TEST_F(CaptureManagerTest, EveryScreenIsGrabbedBeforeAnyPanelShows)
{
    m_desktop.setScreens({primaryScreen(), leftScreen()});
    int visiblePanelsAtGrab = 0;
    // Counts the capture panels that are visible at the moment of each grab. Zero means no panel
    // can appear in a grab.
    m_desktop.onGrab = [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            visiblePanelsAtGrab += qobject_cast<ScreenShotWindow *>(w) && w->isVisible();
    };
    m_manager.startCapture();
    EXPECT_EQ(m_desktop.grabCount(), 2);
    EXPECT_EQ(visiblePanelsAtGrab, 0);
}

TEST_F(CaptureManagerTest, EndPostsOnceWithTheImageAndEmptiesTheControllers)
{
    m_manager.startCapture();
    QPointer<ScreenShotController> first = &controller(0);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    m_manager.endCapture(image);
    // The capture has already ended, so this posts nothing.
    m_manager.endCapture(std::nullopt);
    EXPECT_FALSE(m_manager.isWorking());
    EXPECT_TRUE(m_manager.windowControllerArray().empty());
    ASSERT_EQ(m_ends.size(), 1u);
    ASSERT_TRUE(m_ends[0].userInfo.has_value());
    EXPECT_EQ(m_ends[0].userInfo->value(kCaptureImageKey).value<QImage>(), image);
    // The controllers are deleted later, so the pointer turns null only after drain.
    drain();
    EXPECT_TRUE(first.isNull());
}

TEST_F(CaptureManagerTest, EscapeOnTheSecondScreenEndsTheCaptureOnBoth)
{
    m_desktop.setScreens({primaryScreen(), leftScreen()});
    m_manager.startCapture();
    QPointer<ScreenShotWindow> first = controller(0).window();
    QPointer<ScreenShotWindow> second = controller(1).window();
    // An ordinary key leaves the capture open.
    QTest::keyClick(second.data(), Qt::Key_A);
    EXPECT_TRUE(m_manager.isWorking());
    testing::internal::CaptureStdout();
    QTest::keyClick(second.data(), Qt::Key_Escape);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Escape has been pressed\n"), std::string::npos);
    EXPECT_NE(out.find("post endcapture: kNotifyCaptureEnd\n"), std::string::npos);
    EXPECT_FALSE(m_manager.isWorking());
    // The panels are hidden at once but deleted only after drain.
    ASSERT_FALSE(first.isNull());
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_FALSE(m_ends[0].userInfo.has_value());
    drain();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST_F(CaptureManagerTest, SpaceOrScreenChangeCancelsOnlyAnOpenCapture)
{
    testing::internal::CaptureStdout();
    // With no capture open, a space change only prints its line, with the empty map shown as {}.
    m_desktop.emitActiveSpaceChanged({});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "--space changed-- {}\n");
    EXPECT_TRUE(m_ends.empty());

    m_manager.startCapture();
    // While a capture is open, the change cancels it with no image, and so does a change of screen
    // parameters.
    m_desktop.emitActiveSpaceChanged({{"desktop", 2}});
    EXPECT_FALSE(m_manager.isWorking());
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_FALSE(m_ends[0].userInfo.has_value());

    m_manager.startCapture();
    m_desktop.emitScreenParametersChanged({});
    EXPECT_FALSE(m_manager.isWorking());
    EXPECT_EQ(m_ends.size(), 2u);
}

TEST_F(CaptureManagerTest, TrackInitNamesTheViewFrame)
{
    testing::internal::CaptureStdout();
    m_manager.startCapture();
    // The primary's view frame: 800 by 600 points from the origin.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("track init: (0.0, 0.0, 800.0, 600.0)\n"),
              std::string::npos);
}

// Where the mouse is, what the window list holds, and what the first screen then selects.
struct PickCase
{
    const char *name;
    // Global y-up points, like every mouse location the fake desktop reports.
    QPointF mouse;
    // Native y-down bounds, front-most first.
    QList<DesktopWindow> windows;
    Rect expected;
};

void PrintTo(const PickCase &c, std::ostream *out)
{
    *out << c.name;
}

class CaptureWindowPick : public CaptureManagerTest, public ::testing::WithParamInterface<PickCase>
{
};

TEST_P(CaptureWindowPick, SelectsTheWindowUnderTheMouse)
{
    // Entries are tried front to back, and the first one under the mouse wins. An entry without
    // bounds is skipped, and neither a screen-sized window above layer 0 nor the desktop level
    // counts. An invalid rectangle ends the search, and the whole screen is selected then and when
    // nothing matches.
    const PickCase &c = GetParam();
    m_desktop.setMouseLocation(c.mouse);
    m_desktop.setWindowList(c.windows);
    m_manager.startCapture();
    // Bounds flip against the 600-point screen height, y = 600 - y - height. So {50, 50, 200, 200}
    // becomes y 350, {0, 0, 800, 30} becomes 570 under a mouse at y 590, and {-50, -50, 1000, 800}
    // becomes -150.
    EXPECT_EQ(controller(0).selection().captureWindowRect, c.expected);
}

// A quiet NaN, used to make a window rectangle invalid.
const double kNaN = std::nan("");

// Window bounds are native pixels, y down from the top of the 800 x 600 primary screen at ratio
// 1; the mouse is y-up.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureWindowPick,
    ::testing::Values(PickCase{"ordinary_window_larger_than_the_screen",
                               {100, 500},
                               {window({-50, -50, 1000, 800})},
                               {-50, -150, 1000, 800}},
                      PickCase{"higher_layer_smaller_than_the_screen",
                               {100, 590},
                               {window({0, 0, 800, 30}, 25)},
                               {0, 570, 800, 30}},
                      PickCase{"higher_layer_of_the_screen_size_does_not_count",
                               {100, 500},
                               {window({0, 0, 800, 600}, 3), window({50, 50, 200, 200})},
                               {50, 350, 200, 200}},
                      PickCase{"desktop_level_never",
                               {100, 500},
                               {window({0, 0, 800, 600}, -2147483623)},
                               {0, 0, 800, 600}},
                      PickCase{"front_most_wins",
                               {100, 500},
                               {window({90, 90, 20, 20}), window({0, 0, 400, 400})},
                               {90, 490, 20, 20}},
                      PickCase{"no_list_means_the_whole_screen", {100, 500}, {}, {0, 0, 800, 600}},
                      PickCase{"entry_without_bounds_is_skipped",
                               {100, 500},
                               {DesktopWindow{std::nullopt, 0}, window({50, 50, 200, 200})},
                               {50, 350, 200, 200}},
                      PickCase{"invalid_rectangle_stops_the_pass",
                               {100, 500},
                               {window({kNaN, 0, 10, 10}), window({50, 50, 200, 200})},
                               {0, 0, 800, 600}},
                      PickCase{"window_not_under_the_mouse",
                               {700, 100},
                               {window({50, 50, 200, 200})},
                               {0, 0, 800, 600}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CaptureManagerTest, InvalidRectangleDrawsNothing)
{
    m_desktop.setWindowList({window({kNaN, 0, 10, 10})});
    m_manager.startCapture();
    drain();
    // The selection falls back to the whole screen, yet the view gets no image to draw.
    EXPECT_FALSE(view(0).image().has_value());
}

TEST_F(CaptureManagerTest, HighlightReachesTheViewAndRepeatsAreSkipped)
{
    m_desktop.setWindowList({window({50, 50, 200, 200})});
    m_desktop.setMouseLocation({100, 500});
    m_manager.startCapture();
    drain();
    ASSERT_TRUE(view(0).image().has_value());
    // Mouse y 500 is native row 100, inside the window, and the window flips to y 350.
    EXPECT_EQ(view(0).drawingRect(), (Rect{50, 350, 200, 200}));
    // Once the view has it, a move inside the same window queues nothing.
    view(0).setSelection(std::nullopt, Rect{});
    // (110, 510) is still over the same window, so the view stays cleared.
    moveMouse(0, {110, 510});
    EXPECT_FALSE(view(0).image().has_value());
    // (400, 100) is native (400, 500), outside the window, so the whole screen is selected and
    // sent again.
    moveMouse(0, {400, 100});
    EXPECT_EQ(view(0).drawingRect(), (Rect{0, 0, 800, 600}));
}

// A grab of one flat colour, so the veil's effect can be read off any pixel.
const QRgb kGrabColour = qRgb(40, 90, 160);

QImage flatGrab(const DesktopScreen &screen)
{
    QImage grab = FakeDesktop::blankGrab(screen);
    grab.fill(kGrabColour);
    return grab;
}

// A third of the way to white, as the veil lightens what it covers.
bool veiled(QRgb pixel)
{
    const auto near = [](int c, int plain) {
        // Integer division, as in the veil: red 40 becomes 40 + 215 / 3 = 111, green 90 becomes
        // 145, and blue 160 becomes 191, each with 2 levels of slack.
        return std::abs(c - (plain + (255 - plain) / 3)) <= 2;
    };
    return near(qRed(pixel), qRed(kGrabColour)) && near(qGreen(pixel), qGreen(kGrabColour)) &&
           near(qBlue(pixel), qBlue(kGrabColour));
}

// What the panel shows, rendered at its screen's ratio so each device pixel can be read.
QImage renderPanel(ScreenShotWindow &panel, double ratio)
{
    // The image is sized in device pixels and given the ratio, so render paints in widget points
    // and each point covers ratio × ratio pixels. The black fill shows anything left unpainted.
    QImage out((QSizeF(panel.size()) * ratio).toSize(), QImage::Format_RGB32);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::black);
    panel.render(&out);
    return out;
}

// A drag on one screen, and panel points (widget pixels, y down) that must show the grab plainly
// and veiled: the veiled ones lie just outside the border, and far away.
struct VeilCase
{
    const char *name;
    size_t screen;
    // Global y-up points for the press and the drag's end.
    QPointF from;
    QPointF to;
    // Widget point, y down, that must show the grab colour untouched.
    QPoint plain;
    std::vector<QPoint> veiled;
};

void PrintTo(const VeilCase &c, std::ostream *out)
{
    *out << c.name;
}

class CaptureVeil : public CaptureManagerTest, public ::testing::WithParamInterface<VeilCase>
{
};

TEST_P(CaptureVeil, PanelShowsTheGrabPlainlyInsideTheSelectionAndVeiledAround)
{
    const VeilCase &c = GetParam();
    m_desktop.setScreens({primaryScreen(), leftScreen()});
    m_desktop.setGrab(0, flatGrab(primaryScreen()));
    m_desktop.setGrab(1, flatGrab(leftScreen()));
    m_desktop.setMouseLocation(c.from);
    m_manager.startCapture();
    drain();
    ScreenShotController &ctl = controller(c.screen);
    ctl.onMouseDown(1);
    m_desktop.setMouseLocation(c.to);
    ctl.onMouseDragged(1);
    drain();
    // The primary renders at ratio 1 and the left screen at 2, matching the screens the grabs were
    // made for.
    const double ratio = c.screen == 0 ? 1 : 2;
    const QImage shown = renderPanel(*ctl.window(), ratio);
    // Widget points are scaled to device pixels, so on the left screen (80, 170) is read at pixel
    // (160, 340).
    const auto at = [&](QPoint p) { return shown.pixel((QPointF(p) * ratio).toPoint()); };
    EXPECT_EQ(at(c.plain), kGrabColour);
    // The veiled points sit 5 points outside each edge of the selection, and one lies far away.
    // For the primary: columns 95 and 305 around 100 to 300, and rows 395 and 505 around 400 to
    // 500.
    for (const QPoint p : c.veiled)
        EXPECT_TRUE(veiled(at(p))) << p.x() << "," << p.y() << ": " << std::hex << at(p);
}

// The primary screen: the drag (100, 100) to (299, 199) covers widget rows 400 to 500. The left
// one at ratio 2: (-600, 300) to (-501, 349) is its panel's (40, 280, 100, 50), widget rows 150
// to 200.
INSTANTIATE_TEST_SUITE_P(
    Screens, CaptureVeil,
    ::testing::Values(VeilCase{"primary_at_ratio_1",
                               0,
                               {100, 100},
                               {299, 199},
                               {150, 450},
                               {{95, 450}, {150, 395}, {305, 450}, {150, 505}, {400, 100}}},
                      VeilCase{"left_at_ratio_2",
                               1,
                               {-600, 300},
                               {-501, 349},
                               {80, 170},
                               {{35, 170}, {80, 145}, {145, 170}, {80, 205}, {300, 400}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CaptureManagerTest, TheGrabIsSharedNotCopied)
{
    const QImage grab = flatGrab(primaryScreen());
    m_desktop.setGrab(0, grab);
    m_manager.startCapture();
    drain();
    ASSERT_TRUE(view(0).image().has_value());
    // Equal cache keys mean the controller, the panel background and the view all share the grab's
    // data; none of them detached a copy.
    EXPECT_EQ(controller(0).originImage()->cacheKey(), grab.cacheKey());
    EXPECT_EQ(controller(0).window()->backgroundImage().cacheKey(), grab.cacheKey());
    EXPECT_EQ(view(0).image()->cacheKey(), grab.cacheKey());
}

// Counts what the panel repaints.
class PaintRecorder : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Returns false so the panel still paints; the filter only records where.
        return false;
    }
    // Union of every region repainted since the filter was installed.
    QRegion painted;
};

// Window A at widget (50, 50, 200, 200) and B at (500, 300, 200, 150) of the 800 x 600 primary.
TEST_F(CaptureManagerTest, MovingTheHighlightRepaintsOnlyTheWindowsItLeftAndEntered)
{
    // At ratio 1, on a primary at the origin, native bounds equal widget coordinates.
    const QRect a(50, 50, 200, 200), b(500, 300, 200, 150);
    m_desktop.setWindowList({window(a), window(b)});
    // y 500 is native row 100, inside A.
    m_desktop.setMouseLocation({100, 500});
    m_manager.startCapture();
    drain();
    ASSERT_EQ(view(0).drawingRect(), (Rect{50, 350, 200, 200}));
    PaintRecorder recorder;
    controller(0).window()->installEventFilter(&recorder);
    // y 200 is native row 400, inside B's rows 300 to 450, and B flips to y 600 - 300 - 150 = 150.
    moveMouse(0, {600, 200});
    ASSERT_EQ(view(0).drawingRect(), (Rect{500, 150, 200, 150}));
    // Both windows whole, border and all; nothing far from either.
    EXPECT_TRUE(recorder.painted.contains(a.adjusted(-2, -2, 2, 2)));
    EXPECT_TRUE(recorder.painted.contains(b.adjusted(-2, -2, 2, 2)));
    // A 10-point margin around each window bounds how far repainting may spread.
    EXPECT_TRUE((recorder.painted - QRegion(a.adjusted(-10, -10, 10, 10)) -
                 QRegion(b.adjusted(-10, -10, 10, 10)))
                    .isEmpty());
    // What was repainted shows the right thing.
    const QImage shown = renderPanel(*controller(0).window(), 1);
    // A pixel inside A, now veiled, must differ from one inside B, now shown plainly.
    EXPECT_NE(shown.pixel(100, 100), shown.pixel(600, 400));
}

// Each step is an event on the first screen's controller, with the state it leaves.
struct StateStep
{
    enum Event
    {
        down,
        doubleDown,
        dragged,
        up,
        moved
    } event;
    // The state the manager must be in right after this step.
    CaptureState expected;
};

struct StateCase
{
    const char *name;
    // Forced with setCaptureState after the start, which would otherwise leave highlight.
    CaptureState from;
    std::vector<StateStep> steps;
};

void PrintTo(const StateCase &c, std::ostream *out)
{
    *out << c.name;
}

class CaptureStateMachine : public CaptureManagerTest,
                            public ::testing::WithParamInterface<StateCase>
{
};

// Without a grab no confirmation can end the capture, so every transition stays visible.
TEST_P(CaptureStateMachine, MovesThroughTheStates)
{
    const StateCase &c = GetParam();
    m_desktop.setGrab(0, std::nullopt);
    m_manager.startCapture();
    m_manager.setCaptureState(c.from);
    ScreenShotController &ctl = controller(0);
    double x = 400;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        // Each step moves the mouse 10 points right, so every event comes at a new position and a
        // drag has a distance.
        m_desktop.setMouseLocation({x += 10, 300});
        switch (c.steps[i].event) {
        case StateStep::down:
            ctl.onMouseDown(1);
            break;
        case StateStep::doubleDown:
            ctl.onMouseDown(2);
            break;
        case StateStep::dragged:
            ctl.onMouseDragged(1);
            break;
        case StateStep::up:
            ctl.onMouseUp(1);
            break;
        case StateStep::moved:
            ctl.onMouseMoved(0);
            break;
        }
        EXPECT_EQ(m_manager.captureState(), c.steps[i].expected) << "step " << i;
        // The capture never ends, so every step still has its panels and controller.
        EXPECT_TRUE(m_manager.isWorking());
    }
}

using S = StateStep;
// From highlight, a press goes to firstMouseDown and a release to adjust. A drag from
// firstMouseDown goes to readyAdjust, and moves keep it there. In adjust and edit, presses, drags
// and releases leave the state as it is. A double press in highlight counts as a plain press.
INSTANTIATE_TEST_SUITE_P(Table, CaptureStateMachine,
                         ::testing::Values(StateCase{"click",
                                                     CaptureState::highlight,
                                                     {{S::moved, CaptureState::highlight},
                                                      {S::down, CaptureState::firstMouseDown},
                                                      {S::up, CaptureState::adjust}}},
                                           StateCase{"drag",
                                                     CaptureState::highlight,
                                                     {{S::down, CaptureState::firstMouseDown},
                                                      {S::dragged, CaptureState::readyAdjust},
                                                      {S::dragged, CaptureState::readyAdjust},
                                                      {S::moved, CaptureState::readyAdjust},
                                                      {S::up, CaptureState::adjust}}},
                                           StateCase{"adjust_stays",
                                                     CaptureState::adjust,
                                                     {{S::down, CaptureState::adjust},
                                                      {S::dragged, CaptureState::adjust},
                                                      {S::up, CaptureState::adjust},
                                                      {S::doubleDown, CaptureState::adjust}}},
                                           StateCase{
                                               "double_click_in_highlight_is_a_plain_down",
                                               CaptureState::highlight,
                                               {{S::doubleDown, CaptureState::firstMouseDown}}},
                                           StateCase{"edit_is_left_alone",
                                                     CaptureState::edit,
                                                     {{S::down, CaptureState::edit},
                                                      {S::dragged, CaptureState::edit},
                                                      {S::up, CaptureState::edit}}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CaptureManagerTest, NextStartSetsHighlightAgain)
{
    m_manager.startCapture();
    controller(0).onMouseDown(1);
    controller(0).onMouseUp(1);
    // The default grab is present, so the click's confirmation ends the capture by itself.
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(m_manager.isWorking());
    // The state is left at adjust after the end; only the next start resets it.
    EXPECT_EQ(m_manager.captureState(), CaptureState::adjust);
    m_manager.startCapture();
    EXPECT_EQ(m_manager.captureState(), CaptureState::highlight);
}

TEST_F(CaptureManagerTest, ClickConfirmsTheHighlightedWindowOnTheClipboard)
{
    QImage grab = FakeDesktop::blankGrab(primaryScreen());
    // A red block exactly where the window listed below lies.
    QPainter(&grab).fillRect(QRect(50, 50, 200, 200), Qt::red);
    m_desktop.setGrab(0, grab);
    m_desktop.setWindowList({window({50, 50, 200, 200})});
    // y 500 is native row 100, inside the window.
    m_desktop.setMouseLocation({100, 500});
    m_manager.startCapture();
    QPointer<ScreenShotWindow> panel = controller(0).window();
    controller(0).onMouseDown(1);
    controller(0).onMouseUp(1);
    // The panel is hidden at once, before the image is made.
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(m_ends.size(), 1u);
    ASSERT_TRUE(m_ends[0].userInfo.has_value());
    const QImage image = m_ends[0].userInfo->value(kCaptureImageKey).value<QImage>();
    EXPECT_EQ(image.size(), QSize(200, 200));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(200, 200));
    const QColor centre = image.pixelColor(100, 100);
    // JPEG shifts colours slightly, hence ranges rather than exact values.
    EXPECT_GT(centre.red(), 250);
    EXPECT_LT(centre.green(), 5);
}

TEST_F(CaptureManagerTest, ConfirmationSendsEveryPanelAwayAtOnceAndEndsWhenTheImageIsReady)
{
    m_desktop.setScreens({primaryScreen(), leftScreen()});
    m_manager.startCapture();
    drain();
    const std::vector<QPointer<ScreenShotWindow>> panels{controller(0).window(),
                                                         controller(1).window()};
    // Address of the primary's grab pixels, checked against the final image below.
    const uchar *grabbed = controller(0).originImage()->constBits();
    controller(0).onMouseDown(1);
    controller(0).onMouseUp(1);
    for (size_t i = 0; i < panels.size(); ++i) {
        EXPECT_FALSE(panels[i]->isVisible());
        // Only the image in the making holds a grab now.
        EXPECT_FALSE(controller(i).originImage().has_value());
        EXPECT_TRUE(panels[i]->backgroundImage().isNull());
        EXPECT_FALSE(view(i).image().has_value());
    }
    EXPECT_TRUE(m_manager.isWorking()) << "open until the image is there";
    EXPECT_TRUE(m_ends.empty());
    // A start while the image is being made is ignored.
    m_manager.startCapture();
    EXPECT_EQ(m_manager.windowControllerArray().size(), 2u) << "no second capture meanwhile";
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(m_manager.isWorking());
    ASSERT_EQ(m_ends.size(), 1u);
    ASSERT_TRUE(m_ends[0].userInfo.has_value());
    const QImage image = m_ends[0].userInfo->value(kCaptureImageKey).value<QImage>();
    // With no window under the mouse, the whole 800 by 600 screen was selected.
    EXPECT_EQ(image.size(), QSize(800, 600));
    EXPECT_EQ(image.constBits(), grabbed) << "decoded into the spent grab, not fresh memory";
}

TEST_F(CaptureManagerTest, ReleasesWhileTheImageIsMadeConfirmOnce)
{
    m_manager.startCapture();
    controller(0).onMouseDown(1);
    controller(0).onMouseUp(1);
    // A double press and another release arrive while the image is being made.
    controller(0).onMouseDown(2);
    controller(0).onMouseUp(1);
    ASSERT_TRUE(waitForEnd());
    // waitForDone lets any second job finish, and drain delivers whatever it queued, so a second
    // end would show up in m_ends.
    QThreadPool::globalInstance()->waitForDone();
    drain();
    EXPECT_EQ(m_ends.size(), 1u);
}

// The user has confirmed what was on screen: a switch of desktop or a change of the screens while
// the image is made must not take it away.
struct ChangeCase
{
    const char *name;
    // The cases' lambdas capture nothing, so they convert to this plain function pointer.
    void (*emitChange)(FakeDesktop &);
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class CaptureChangeWhileConfirming : public CaptureManagerTest,
                                     public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(CaptureChangeWhileConfirming, OnlyPrintsItsLineAndTheCaptureEndsWithItsImage)
{
    // Other content goes on the clipboard first, so the later image check shows that the capture
    // wrote the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    m_manager.startCapture();
    controller(0).onMouseDown(1);
    controller(0).onMouseUp(1);
    ASSERT_TRUE(m_manager.isConfirming());
    testing::internal::CaptureStdout();
    GetParam().emitChange(m_desktop);
    // Both changes print the same line here, and neither cancels the capture.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "--space changed-- {}\n");
    EXPECT_TRUE(m_manager.isWorking());
    EXPECT_TRUE(m_ends.empty());
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(m_ends.size(), 1u);
    ASSERT_TRUE(m_ends[0].userInfo.has_value());
    EXPECT_EQ(m_ends[0].userInfo->value(kCaptureImageKey).value<QImage>().size(), QSize(800, 600));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(800, 600));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CaptureChangeWhileConfirming,
    ::testing::Values(ChangeCase{"space", [](FakeDesktop &d) { d.emitActiveSpaceChanged({}); }},
                      ChangeCase{"screens",
                                 [](FakeDesktop &d) { d.emitScreenParametersChanged({}); }}),
    [](const auto &info) { return std::string(info.param.name); });

// A capture ended otherwise while its image is made (the program closing it): the image that comes
// later touches neither the clipboard nor the next capture.
TEST_F(CaptureManagerTest, AnImageOfACaptureEndedMeanwhileIsDropped)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    m_manager.startCapture();
    controller(0).onMouseDown(1);
    controller(0).onMouseUp(1);
    // Ended while the image is being made: one end with no image is posted right away.
    m_manager.endCapture(std::nullopt);
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_FALSE(m_ends[0].userInfo.has_value());
    // A new capture opens before the old job finishes.
    m_manager.startCapture();
    QThreadPool::globalInstance()->waitForDone();
    // By now the old job is done and its result delivered, so anything it posted would show.
    drain();
    EXPECT_EQ(m_ends.size(), 1u);
    EXPECT_TRUE(m_manager.isWorking()) << "the next capture stays open";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

// The mouse crossed into the left screen and was pressed and released there before the event loop
// ran the hand-over it had queued: the confirmed capture's panel stays away.
TEST_F(CaptureManagerTest, AHandOverQueuedBeforeTheReleaseShowsNoPanelAgain)
{
    m_desktop.setScreens({primaryScreen(), leftScreen()});
    m_manager.startCapture();
    drain();
    QPointer<ScreenShotWindow> left = controller(1).window();
    // (-500, 200) lies on the left screen.
    m_desktop.setMouseLocation({-500, 200});
    // The primary's controller sees the mouse off its screen, which queues the hand-over.
    controller(0).onMouseMoved(0);
    // The press and release reach the left controller before the queued hand-over has run.
    controller(1).onMouseDown(1);
    controller(1).onMouseUp(1);
    ASSERT_TRUE(m_manager.isConfirming());
    ASSERT_FALSE(left->isVisible());
    // Only the controllers' queued calls, before the image can come back and end the capture.
    QCoreApplication::sendPostedEvents(&controller(1), QEvent::MetaCall);
    // Running the late hand-over neither shows the panel again nor gives its view an image.
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(view(1).image().has_value());
}

TEST_F(CaptureManagerTest, DoubleClickConfirmsAtOnceOutsideHighlight)
{
    m_manager.startCapture();
    m_manager.setCaptureState(CaptureState::readyAdjust);
    // In readyAdjust a double press confirms by itself, with no release.
    controller(0).onMouseDown(2);
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(m_manager.isWorking());
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_TRUE(m_ends[0].userInfo.has_value());
}

TEST_F(CaptureManagerTest, ConfirmationThatCannotBeEncodedEndsWithoutAnImage)
{
    // Wider than a JPEG can be.
    const DesktopScreen wide{nullptr, QRectF(0, 0, 70000, 1), 1, {0, 0}};
    m_desktop.setScreens({wide});
    m_desktop.setMouseLocation({10, 0});
    m_manager.startCapture();
    controller(0).onMouseDown(1);
    controller(0).onMouseUp(1);
    // The capture still ends, but with no user info.
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(m_manager.isWorking());
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_FALSE(m_ends[0].userInfo.has_value());
}

TEST_F(CaptureManagerTest, NoGrabLeavesTheCaptureOpenUntilEscape)
{
    m_desktop.setGrab(0, std::nullopt);
    m_manager.startCapture();
    controller(0).onMouseDown(1);
    controller(0).onMouseUp(1);
    // Without a grab the click cannot confirm, so nothing ends.
    EXPECT_TRUE(m_manager.isWorking());
    EXPECT_TRUE(m_ends.empty());
    // Escape is then the way out, and it posts exactly one end.
    QTest::keyClick(controller(0).window(), Qt::Key_Escape);
    EXPECT_FALSE(m_manager.isWorking());
    EXPECT_EQ(m_ends.size(), 1u);
}

// The left screen starts 640 points left of the primary and 20 above its bottom, at ratio 2: a
// red block at global (-600, 300, 100, 50) sits at its pixels (80, 300, 200, 100).
TEST_F(CaptureManagerTest, HandOverAndDragOnAScreenAwayFromTheOrigin)
{
    m_desktop.setScreens({primaryScreen(), leftScreen()});
    QImage grab = FakeDesktop::blankGrab(leftScreen());
    QPainter(&grab).fillRect(QRectF(40, 150, 100, 50), Qt::red); // points, at ratio 2
    m_desktop.setGrab(1, grab);
    m_manager.startCapture();
    drain();
    // At the start the primary, under the mouse, holds the highlight.
    ASSERT_TRUE(view(0).image().has_value());

    // Onto the left screen: the primary's view is cleared and the left one takes over.
    moveMouse(0, {-500, 200});
    EXPECT_FALSE(view(0).image().has_value());
    ASSERT_TRUE(view(1).image().has_value());
    // With no window under the mouse, the left screen's whole panel is selected.
    EXPECT_EQ(view(1).drawingRect(), (Rect{0, 0, 640, 480}));

    ScreenShotController &left = controller(1);
    m_desktop.setMouseLocation({-600, 300});
    left.onMouseDown(1);
    // Both drag ends are included: -600 to -501 is 100 points and 300 to 349 is 50, as
    // captureWindowRect shows.
    m_desktop.setMouseLocation({-501, 349});
    left.onMouseDragged(1);
    drain();
    EXPECT_EQ(left.selection().captureWindowRect, (Rect{-600, 300, 100, 50}));
    // Panel x = -600 + 640 = 40, and panel y = 300 - 20 = 280, y-up from the screen's bottom.
    EXPECT_EQ(view(1).drawingRect(), (Rect{40, 280, 100, 50}));
    left.onMouseUp(1);

    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(m_ends.size(), 1u);
    ASSERT_TRUE(m_ends[0].userInfo.has_value());
    const QImage image = m_ends[0].userInfo->value(kCaptureImageKey).value<QImage>();
    // At ratio 2, the 100 by 50 point selection is 200 by 100 pixels.
    EXPECT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    // All four corners are red only if the crop lines up exactly with the block's pixels.
    for (const QPoint p : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99)}) {
        const QColor c = image.pixelColor(p);
        EXPECT_GT(c.red(), 240) << p.x() << "," << p.y();
        EXPECT_LT(c.green() + c.blue(), 20) << p.x() << "," << p.y();
    }
}

// What an X server sends when the pointer goes from one screen's panel to the next: the panel
// it left gets a leave and no more motion; the panel it entered gets the motion.
TEST_F(CaptureManagerTest, TheScreenTheMouseLeftIsBackToThePlainVeil)
{
    m_desktop.setScreens({primaryScreen(), leftScreen()});
    m_desktop.setWindowList({window({100, 100, 200, 200})});
    // y 450 is native row 150, inside the window's rows 100 to 300, and the window flips to y 600
    // - 100 - 200 = 300.
    m_desktop.setMouseLocation({150, 450});
    m_manager.startCapture();
    drain();
    ASSERT_TRUE(view(0).image().has_value());
    ASSERT_EQ(view(0).drawingRect(), (Rect{100, 300, 200, 200}));

    // The fake desktop reports the new location before the panels get their events.
    m_desktop.setMouseLocation({-500, 200});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(controller(0).window(), &leave);
    // The motion goes to the left panel's window handle at panel point (140, 300), the way the
    // server would deliver it.
    QTest::mouseMove(controller(1).window()->windowHandle(), QPoint(140, 300));
    drain();
    EXPECT_FALSE(view(0).image().has_value()) << "two highlights at once";
    ASSERT_TRUE(view(1).image().has_value());
    EXPECT_EQ(view(1).drawingRect(), (Rect{0, 0, 640, 480}));
}

// Over the bare desktop each screen's selection is the whole screen, the same every time.
TEST_F(CaptureManagerTest, TheScreenTheMouseComesBackToIsHighlightedAgain)
{
    m_desktop.setScreens({primaryScreen(), leftScreen()});
    m_manager.startCapture();
    drain();
    ASSERT_TRUE(view(0).image().has_value());
    moveMouse(0, {-500, 200});
    ASSERT_FALSE(view(0).image().has_value());
    ASSERT_TRUE(view(1).image().has_value());
    // Back over the primary.
    moveMouse(1, {400, 300});
    EXPECT_FALSE(view(1).image().has_value());
    ASSERT_TRUE(view(0).image().has_value()) << "no highlight where the mouse is";
    // The whole screen is selected again even though it equals the primary's earlier selection, so
    // the repeat skip does not leave the view empty here.
    EXPECT_EQ(view(0).drawingRect(), (Rect{0, 0, 800, 600}));
}

TEST_F(CaptureManagerTest, HandOverIsIgnoredOutsideHighlightAndFromItself)
{
    m_desktop.setScreens({primaryScreen(), leftScreen()});
    m_manager.startCapture();
    drain();
    m_desktop.setMouseLocation({-500, 200});
    m_manager.setCaptureState(CaptureState::readyAdjust);
    // Outside highlight, asking for the window under the mouse hands nothing to the screen the
    // mouse is on.
    controller(0).highlightWindowUnderMouse();
    drain();
    EXPECT_FALSE(view(1).image().has_value());

    m_manager.setCaptureState(CaptureState::highlight);
    // In highlight, a location-change notification whose context is 7 does not make the left view
    // take over either.
    NotificationCenter::defaultCenter().post(kNotifyMouseLocationChange, {},
                                             QVariantMap{{"context", 7}});
    drain();
    EXPECT_FALSE(view(1).image().has_value());
}

// The annotation layer's stroke, as the controller would drive it in state edit with a path
// view attached: the program itself never gets there.
TEST_F(CaptureManagerTest, InStateEditTheMouseDrawsARectangleInThePathViewAndStillConfirms)
{
    m_desktop.setWindowList({window({100, 100, 300, 200})});
    m_desktop.setMouseLocation({200, 350});
    m_manager.startCapture();
    drain();
    // The window under the mouse is selected, so edit has a selection to draw in.
    const Rect selection = controller(0).selection().captureWindowRect;
    ASSERT_FALSE(selection.isZero());
    // The path view is parented to view(0), so it is deleted with that view.
    auto *pathView = new DrawPathView(m_manager, Rect{0, 0, 800, 600}, &view(0));
    view(0).annotation().pathView = pathView;
    m_manager.setCaptureState(CaptureState::edit);

    // Five points left of the selection's left edge is outside it.
    m_desktop.setMouseLocation({selection.minX() - 5, selection.midY()});
    controller(0).onMouseDown(1);
    EXPECT_FALSE(controller(0).annotationStroke().rectDrawing) << "a press outside draws nothing";
    const Point start{selection.midX(), selection.midY()};
    m_desktop.setMouseLocation({start.x, start.y});
    testing::internal::CaptureStdout();
    controller(0).onMouseDown(1);
    // 40 points right and 30 points lower, in y-up mouse coordinates.
    m_desktop.setMouseLocation({start.x + 40, start.y - 30});
    controller(0).onMouseDragged(1);
    ASSERT_TRUE(pathView->currentInfo);
    EXPECT_EQ(pathView->currentInfo->startPoint, start);
    EXPECT_EQ(pathView->currentInfo->endPoint, (Point{start.x + 40, start.y - 30}));
    // The stroke is recorded as a rectangle from the press to the drag's end.
    EXPECT_EQ(pathView->currentInfo->drawType, DrawType::rect);

    controller(0).onMouseUp(1);
    const std::string printed = testing::internal::GetCapturedStdout();
    // No toolkit line is printed on release in edit.
    EXPECT_EQ(printed.find("show toolkit"), std::string::npos) << "no toolkit in state edit";
    EXPECT_TRUE(pathView->rectArray.empty()) << "the finished shape is not kept";
    // The path view goes with its capture.
    ASSERT_TRUE(waitForEnd());
    // The release in edit confirms as well, and the capture ends with an image.
    EXPECT_FALSE(m_manager.isWorking()) << "the release confirms, as in every state";
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_TRUE(m_ends[0].userInfo);
}
