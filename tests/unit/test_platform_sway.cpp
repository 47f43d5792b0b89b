// sway's side of the Wayland desktop, against a fake sway socket: its tree, its IPC, the native
// pixels of the windows it lists, and the desktop's window pick and workspace changes.
#include "FakeSway.h"
#include "Geometry.h"
#include "PrivateSessionBus.h"
#include "WaylandTestKit.h"
#include "wayland/SwayIpc.h"
#include "wayland/SwayTree.h"
#include "wayland/WaylandDesktop.h"
#include "wayland/WaylandScreens.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumeno;
using namespace lumeno::test;
using namespace std::chrono_literals;

namespace {

QByteArray fixtureTree()
{
    QFile file(QStringLiteral(LUMENO_SWAY_TREE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << LUMENO_SWAY_TREE;
    return file.readAll();
}

// What GET_WORKSPACES said with the fixture's tree: workspaces 1 and 2 shown, 3 hidden.
const QByteArray kWorkspaces = R"([
  {"name": "1", "output": "HEADLESS-1", "visible": true, "focused": false},
  {"name": "3", "output": "HEADLESS-1", "visible": false, "focused": false},
  {"name": "2", "output": "HEADLESS-2", "visible": true, "focused": true}])";

// sway's event when the focus moves to a workspace (its nodes as in GET_TREE, trimmed).
QByteArray focusEvent(const char *output, const char *name)
{
    return QStringLiteral(R"({"change": "focus", "old": {"type": "workspace", "name": "2",
        "output": "HEADLESS-2"}, "current": {"type": "workspace", "name": "%2", "output": "%1",
        "nodes": [], "floating_nodes": []}})")
        .arg(QLatin1String(output), QLatin1String(name))
        .toUtf8();
}

} // namespace

// sway's tree --------------------------------------------------------------------------------

TEST(SwayTree, ARealTreeGivesTheWindowsOnShownWorkspacesFrontToBackWithTheirTitleBars)
{
    // Captured from sway 1.7: HEADLESS-1 (1920x1080, scale 1) shows workspace 1 with a tiled
    // window, a tabbed pair and two floating windows; workspace 3 there is hidden; HEADLESS-2
    // (scale 2, so 960x540 points at 1920,0) shows a fullscreen window over a tiled one.
    const auto windows = SwayTree::visibleWindows(fixtureTree());
    ASSERT_TRUE(windows.has_value());
    const QList<QRectF> expected{
        {1920, 0, 960, 540},  // fullscreen-on-2, the whole output
        {300, 200, 400, 300}, // floating-high, raised last: in front of floating-low
        {100, 100, 500, 400}, // floating-low, its 25-point title bar on top of its rect
        {0, 0, 960, 1080},    // tiled-a
        {960, 0, 960, 1080},  // tab-y, the shown tab (tab-x is hidden behind it)
    };
    EXPECT_EQ(*windows, expected);
}

TEST(SwayTree, StackedTitleBarsAllLieAboveEachWindowAndLaterOutputsFloatInFront)
{
    const QByteArray tree = R"({"type": "root", "nodes": [
      {"type": "output", "name": "A", "nodes": [{"type": "workspace", "fullscreen_mode": 1,
        "nodes": [{"type": "con", "layout": "stacked", "nodes": [
          {"type": "con", "visible": false, "rect": {"x": 0, "y": 60, "width": 500, "height": 440},
           "deco_rect": {"x": 0, "y": 0, "width": 500, "height": 30}},
          {"type": "con", "visible": true, "rect": {"x": 0, "y": 60, "width": 500, "height": 440},
           "deco_rect": {"x": 0, "y": 30, "width": 500, "height": 30}}]}],
        "floating_nodes": [{"type": "floating_con", "visible": true,
          "rect": {"x": 10, "y": 10, "width": 800, "height": 100},
          "deco_rect": {"x": 10, "y": 0, "width": 800, "height": 0}}]}]},
      {"type": "output", "name": "B", "nodes": [{"type": "workspace", "nodes": [],
        "floating_nodes": [{"type": "floating_con", "visible": true,
          "rect": {"x": 700, "y": 20, "width": 300, "height": 100},
          "deco_rect": {"x": 0, "y": 0, "width": 300, "height": 0}}]}]}]})";
    const auto windows = SwayTree::visibleWindows(tree);
    ASSERT_TRUE(windows.has_value());
    // B's floating window is drawn over A's where they overlap, as sway draws later outputs'.
    EXPECT_EQ(*windows, (QList<QRectF>{{700, 20, 300, 100}, {10, 10, 800, 100}, {0, 0, 500, 500}}));
}

TEST(SwayTree, AReplyThatIsNoTreeGivesNothing)
{
    for (const QByteArray &reply : {QByteArray(), QByteArray("not json"), QByteArray("[]"),
                                    QByteArray(R"({"type": "con", "nodes": []})")})
        EXPECT_FALSE(SwayTree::visibleWindows(reply).has_value()) << reply.constData();
    EXPECT_EQ(SwayTree::visibleWindows(R"({"type": "root", "nodes": []})"), QList<QRectF>());
}

TEST(SwayTree, ShownWorkspacesByOutputAndTheOneAFocusEventShows)
{
    EXPECT_EQ(SwayTree::shownWorkspaces(kWorkspaces),
              (QHash<QString, QString>{{QStringLiteral("HEADLESS-1"), QStringLiteral("1")},
                                       {QStringLiteral("HEADLESS-2"), QStringLiteral("2")}}));
    EXPECT_FALSE(SwayTree::shownWorkspaces(R"({"error": "x"})").has_value());

    const auto focused = SwayTree::focusedWorkspace(focusEvent("HEADLESS-1", "3"));
    ASSERT_TRUE(focused.has_value());
    EXPECT_EQ(focused->output, QStringLiteral("HEADLESS-1"));
    EXPECT_EQ(focused->name, QStringLiteral("3"));
    EXPECT_FALSE(SwayTree::focusedWorkspace(R"({"change": "init", "current": {"name": "4",
                                               "output": "HEADLESS-1"}})")
                     .has_value());
}

// Native pixels of Wayland screens -----------------------------------------------------------

namespace {

struct LayoutCase
{
    const char *name;
    // Qt's geometry (layout points) and ratio of each screen, the primary first.
    QList<QPair<QRect, qreal>> screens;
    // A window as sway's tree gives it, and where the capture must see it: window-server points
    // (origin at the primary screen's top-left corner).
    QRectF window;
    QRectF windowServer;
    qreal ratio;
};

void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class WaylandNativePixels : public ::testing::TestWithParam<LayoutCase>
{
};

} // namespace

TEST_P(WaylandNativePixels, ASwayRectangleLandsOnItsPointsThroughTheCapturesConversion)
{
    const LayoutCase &c = GetParam();
    const QList<DesktopScreen> qt = qtScreens(c.screens);
    const QRectF native = WaylandScreens::layoutToNative(c.window, qt);
    EXPECT_EQ(native.size(), c.window.size() * c.ratio) << "native pixels are device pixels";
    const Rect points =
        geometry::nativeToWindowServer(Rect::fromQt(native), WaylandScreens::withNativeOrigins(qt));
    EXPECT_EQ(points, Rect::fromQt(c.windowServer));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WaylandNativePixels,
    ::testing::Values(
        LayoutCase{"on_the_first_screen",
                   {{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 960, 540}, 2.0}},
                   {300, 200, 400, 300},
                   {300, 200, 400, 300},
                   1.0},
        LayoutCase{"on_a_second_screen_at_scale_2",
                   {{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 960, 540}, 2.0}},
                   {2020, 25, 480, 515},
                   {2020, 25, 480, 515},
                   2.0},
        // Without the largest ratio in the native origins the scale-2 screen's native area
        // (0..1920) would hold this window's native centre instead of its own screen.
        LayoutCase{"right_of_a_scale_2_screen",
                   {{{0, 0, 960, 540}, 2.0}, {{960, 0, 1920, 1080}, 1.0}},
                   {1000, 100, 300, 200},
                   {1000, 100, 300, 200},
                   1.0},
        LayoutCase{"primary_not_leftmost",
                   {{{960, 0, 1920, 1080}, 1.0}, {{0, 0, 960, 540}, 2.0}},
                   {10, 20, 100, 50},
                   {-950, 20, 100, 50},
                   2.0},
        LayoutCase{"fractional_ratio_below",
                   {{{0, 0, 1280, 720}, 1.5}, {{0, 720, 1920, 1080}, 1.0}},
                   {100, 800, 640, 480},
                   {100, 800, 640, 480},
                   1.0}),
    [](const auto &info) { return std::string(info.param.name); });

// sway's IPC ----------------------------------------------------------------------------------

TEST(SwayIpc, TakesWholeMessagesOffABufferAndRefusesOneThatIsNotSways)
{
    QByteArray buffer = SwayIpc::frame(SwayIpc::GetTree, "{}") +
                        SwayIpc::frame(SwayIpc::WorkspaceEvent, R"({"change": "focus"})");
    buffer.chop(3);
    bool bad = false;
    const auto first = SwayIpc::takeMessage(buffer, bad);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->type, quint32(SwayIpc::GetTree));
    EXPECT_EQ(first->payload, "{}");
    EXPECT_FALSE(SwayIpc::takeMessage(buffer, bad).has_value()) << "the second is not all there";
    EXPECT_FALSE(bad);
    QByteArray other("HTTP/1.1 400 Bad Request\r\n");
    EXPECT_FALSE(SwayIpc::takeMessage(other, bad).has_value());
    EXPECT_TRUE(bad);
}

TEST(SwayIpc, ARequestGetsItsReplyAlsoInPiecesAndGivesUpOnASilentSway)
{
    test::FakeSway sway(fixtureTree(), kWorkspaces);
    const SwayIpc::Reply tree = SwayIpc::request(sway.path(), SwayIpc::GetTree, {}, 10s);
    ASSERT_TRUE(tree.payload.has_value()) << tree.why.toStdString();
    EXPECT_EQ(*tree.payload, fixtureTree());

    sway.setSilent(true);
    const SwayIpc::Reply none = SwayIpc::request(sway.path(), SwayIpc::GetTree, {}, 300ms);
    EXPECT_FALSE(none.payload.has_value());
    EXPECT_EQ(none.why, QStringLiteral("sway did not answer within 300 ms"));

    const SwayIpc::Reply gone =
        SwayIpc::request(sway.path() + QStringLiteral(".gone"), SwayIpc::GetTree, {}, 300ms);
    EXPECT_EQ(gone.why, QStringLiteral("sway's socket does not answer"));
}

// The desktop ---------------------------------------------------------------------------------

TEST(WaylandDesktop, WithoutSwayThereIsNoWindowPickAndNeverAMouseLocation)
{
    test::PrivateSessionBus bus;
    WaylandDesktop desktop(bus.connect(QStringLiteral("client")), QString(), QString());
    const WindowList list = desktop.windowList();
    EXPECT_TRUE(list.windows.isEmpty());
    EXPECT_EQ(list.unavailable, QStringLiteral("no window pick here"));
    EXPECT_FALSE(desktop.mouseLocation().has_value());
}

TEST(WaylandDesktop, OnSwayItListsTheTreesWindowsInNativePixels)
{
    test::PrivateSessionBus bus;
    test::FakeSway sway(fixtureTree(), kWorkspaces);
    WaylandDesktop desktop(bus.connect(QStringLiteral("client")), sway.path(), QString());
    const WindowList list = desktop.windowList();
    EXPECT_TRUE(list.unavailable.isEmpty()) << list.unavailable.toStdString();
    ASSERT_EQ(list.windows.size(), 5);
    // The offscreen platform's one screen at ratio 1: native pixels are layout points there.
    EXPECT_EQ(list.windows[1].bounds, QRectF(300, 200, 400, 300));
    EXPECT_EQ(list.windows[1].layer, 0);

    sway.setSilent(true);
    const WindowList none = desktop.windowList();
    EXPECT_TRUE(none.windows.isEmpty());
    EXPECT_EQ(none.unavailable, QStringLiteral("no window pick here: sway did not answer within "
                                               "1000 ms"));
}

TEST(WaylandDesktop, AnotherShownWorkspaceIsASpaceChangeButFocusAmongShownOnesIsNot)
{
    test::PrivateSessionBus bus;
    test::FakeSway sway(fixtureTree(), kWorkspaces);
    WaylandDesktop desktop(bus.connect(QStringLiteral("client")), sway.path(), QString());
    QSignalSpy changes(&desktop, &Desktop::activeSpaceChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sway.subscribers() == 1; }, kDeadlineMs));

    // The capture's panels take the focus on each output in turn: what is shown stays. An event
    // of another kind after it has the list asked for, which shows the focus event was read.
    const int asked = sway.workspaceRequests();
    sway.sendWorkspaceEvent(focusEvent("HEADLESS-2", "2"));
    sway.sendWorkspaceEvent(R"({"change": "init", "current": {"name": "9"}})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sway.workspaceRequests() > asked; }, kDeadlineMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 0);

    // Away and back before the program reads either: still a change, though the list now reads
    // as before.
    sway.sendWorkspaceEvent(focusEvent("HEADLESS-1", "3"));
    sway.sendWorkspaceEvent(focusEvent("HEADLESS-1", "1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() > 0; }, kDeadlineMs));
    EXPECT_EQ(changes.first().first().toMap(), QVariantMap());
}
