// The global shortcut on Wayland desktops: the stored shortcut in each desktop's terms, the
// choice of service, and the GlobalShortcuts portal road against a portal on a private bus.

#include "CarbonModifiers.h"
#include "FakeGlobalShortcutsPortal.h"
#include "FakeKGlobalAccel.h"
#include "PrivateSessionBus.h"
#include "wayland/DesktopBindsHotKey.h"
#include "wayland/KGlobalAccelHotKey.h"
#include "wayland/PortalGlobalShortcuts.h"
#include "wayland/ShortcutTriggers.h"
#include "wayland/WaylandGlobalHotKey.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumeno;
using namespace lumeno::test;

namespace {

// Shift plus command as the stored shortcut keeps them; command reads as Ctrl here, so key code 14
// under this mask is Qt's Shift 0x02000000 | Ctrl 0x04000000 | Key_E 0x45 = 0x06000045.
constexpr quint32 kShiftCmd = CarbonModifiers::shiftKey | CarbonModifiers::cmdKey;
// Every modifier at once: with F5 (0x01000034) the Qt value is 0x1E000000 | 0x01000034 =
// 0x1F000034, since control adds Meta (0x10000000) on top of Ctrl, Alt and Shift.
constexpr quint32 kAll = CarbonModifiers::controlKey | CarbonModifiers::optionKey |
                         CarbonModifiers::shiftKey | CarbonModifiers::cmdKey;

// One row of the table: a stored key code and modifier mask, with the same shortcut spelled as the
// portal and as sway expect it.
struct TriggerCase
{
    quint32 keyCode;
    quint32 modifiers;
    int qtCombined; // Qt's key combination as KDE stores it; 0: no key
    const char *portal;
    const char *sway;
};

// GoogleTest calls this to name a failing row, so only the stored inputs are printed, not the
// expected spellings.
void PrintTo(const TriggerCase &c, std::ostream *out)
{
    *out << "key code " << c.keyCode << ", modifiers " << c.modifiers;
}

class ShortcutTriggersTest : public ::testing::TestWithParam<TriggerCase>
{
};

TEST_P(ShortcutTriggersTest, NamesTheStoredShortcutAsEachServiceDoes)
{
    const TriggerCase &c = GetParam();
    const auto combination = ShortcutTriggers::qtKeyCombination(c.keyCode, c.modifiers);
    const auto portal = ShortcutTriggers::portalTrigger(c.keyCode, c.modifiers);
    const auto sway = ShortcutTriggers::swayKeys(c.keyCode, c.modifiers);
    // A key code with no name must empty all three spellings together; no service gets a partial
    // trigger.
    if (!c.qtCombined) {
        EXPECT_FALSE(combination);
        EXPECT_FALSE(portal);
        EXPECT_FALSE(sway);
        return;
    }
    // Asserted rather than expected, so the dereferences below never touch an empty optional.
    ASSERT_TRUE(combination && portal && sway) << "key code " << c.keyCode;
    // Printed in hex so a mismatch reads in the same form as the table's values.
    EXPECT_EQ(combination->toCombined(), c.qtCombined) << std::hex << combination->toCombined();
    EXPECT_EQ(portal->toStdString(), c.portal);
    EXPECT_EQ(sway->toStdString(), c.sway);
}

// Keypad rows carry Qt's KeypadModifier 0x20000000: key code 81 under command is 0x20000000 |
// 0x04000000 | Key_Equal 0x3D = 0x2400003D, apart from key code 24's plain 0x3D.
INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutTriggersTest,
    ::testing::Values(
        // The default "⇧⌘E": command is Control here.
        TriggerCase{14, kShiftCmd, 0x06000045, "CTRL+SHIFT+e", "Ctrl+Shift+e"},
        TriggerCase{14, 0, 0x45, "e", "e"},
        // Control is Super (Meta in Qt, LOGO for the portal, Mod4 for sway).
        TriggerCase{96, kAll, 0x1F000034, "CTRL+ALT+SHIFT+LOGO+F5", "Ctrl+Alt+Shift+Mod4+F5"},
        TriggerCase{18, CarbonModifiers::optionKey, 0x08000031, "ALT+1", "Alt+1"},
        TriggerCase{33, CarbonModifiers::cmdKey, 0x0400005B, "CTRL+bracketleft",
                    "Ctrl+bracketleft"},
        TriggerCase{53, CarbonModifiers::controlKey, 0x11000000, "LOGO+Escape", "Mod4+Escape"},
        // A keypad key is not its main-block twin.
        TriggerCase{69, 0, 0x2000002B, "KP_Add", "KP_Add"},
        TriggerCase{24, 0, 0x3D, "equal", "equal"},
        TriggerCase{81, CarbonModifiers::cmdKey, 0x2400003D, "CTRL+KP_Equal", "Ctrl+KP_Equal"},
        // Key code 10 names no key.
        TriggerCase{10, kShiftCmd, 0, "", ""}));

TEST(DesktopBindsHotKey, RefusesWithHowToBindTheCaptureInTheDesktop)
{
    DesktopBindsHotKey hotKey;
    // The third argument is the number a press later hands back; it plays no part in a refusal.
    const auto registration = hotKey.registerHotKey(14, kShiftCmd, 0);
    // An empty ref is the refusal; the reason then names the key in prose and again in sway's own
    // spelling.
    EXPECT_FALSE(registration.ref);
    EXPECT_EQ(registration.why.toStdString(),
              "this desktop binds shortcuts itself: bind `lumeno-ocr --capture` to Ctrl+Shift+E in "
              "its keyboard settings (for sway: bindsym Ctrl+Shift+e exec lumeno-ocr --capture)");
    // A key code the table does not know still says what to do.
    const auto unknown = hotKey.registerHotKey(10, 0, 0);
    EXPECT_FALSE(unknown.ref);
    EXPECT_TRUE(unknown.why.contains(QLatin1String("`lumeno-ocr --capture`")));
    // Neither refusal may name X11.
    for (const QString &why : {registration.why, unknown.why})
        EXPECT_FALSE(why.contains(QLatin1String("X11"))) << why.toStdString();
}

// Polls while the event loop runs.
bool waitFor(const std::function<bool()> &condition)
{
    // The event loop keeps running while this polls, so D-Bus replies and signals still arrive;
    // after 20 seconds it gives false and the caller's assertion fails.
    return QTest::qWaitFor(condition, 20000);
}

// Each test gets a bus of its own and a client connection on it; a portal joins that bus only once
// startPortal is called.
class PortalRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty address means no bus daemon is running, so the test stops here before it
        // connects to nothing.
        ASSERT_FALSE(m_bus.address().isEmpty()) << "dbus-daemon did not start";
        m_client = m_bus.connect(QStringLiteral("client"));
        ASSERT_TRUE(m_client.isConnected());
    }

    std::unique_ptr<FakeGlobalShortcutsPortal>
    startPortal(FakeGlobalShortcutsPortal::Options options = FakeGlobalShortcutsPortal::Options())
    {
        // The portal serves on the test's bus; tests pass Options to change how it answers.
        auto portal = std::make_unique<FakeGlobalShortcutsPortal>(m_bus.address(), options);
        EXPECT_TRUE(portal->isServing());
        return portal;
    }

    PrivateSessionBus m_bus;
    // Holds no usable connection until SetUp replaces it with the one named "client".
    QDBusConnection m_client{QString()};
};

// The service chosen depends on the desktop's name and on what the bus offers at the time each
// call is made.
TEST_F(PortalRoad, EachDesktopGetsItsOwnService)
{
    // No portal at all: the desktop binds shortcuts itself.
    EXPECT_TRUE(dynamic_cast<DesktopBindsHotKey *>(
        createWaylandGlobalHotKey(m_client, QStringLiteral("sway")).get()));
    // KDE's own service, asked for nothing before the first registration.
    EXPECT_TRUE(dynamic_cast<KGlobalAccelHotKey *>(
        createWaylandGlobalHotKey(m_client, QStringLiteral("KDE")).get()));
    {
        // A portal that cannot tell host programs apart (1.16) binds nothing for them.
        const auto old = startPortal({.hostRegistry = false});
        // Inside this block, so the old portal is gone before the full one starts on the same bus.
        EXPECT_TRUE(dynamic_cast<DesktopBindsHotKey *>(
            createWaylandGlobalHotKey(m_client, QStringLiteral("sway")).get()));
    }
    const auto portal = startPortal();
    EXPECT_TRUE(dynamic_cast<PortalGlobalShortcuts *>(
        createWaylandGlobalHotKey(m_client, QStringLiteral("ubuntu:GNOME")).get()));
    // KDE keeps its own service even where the portal could bind.
    EXPECT_TRUE(dynamic_cast<KGlobalAccelHotKey *>(
        createWaylandGlobalHotKey(m_client, QStringLiteral("KDE")).get()));
}

TEST_F(PortalRoad, BindsThePreferredTriggerInASessionAndPressesOnActivated)
{
    const auto portal = startPortal();
    PortalGlobalShortcuts hotKey(m_client);
    QSignalSpy pressed(&hotKey, &GlobalHotKey::pressed);
    QSignalSpy refused(&hotKey, &GlobalHotKey::refused);

    // Here the ref comes back at once, while the binding reaches the portal later.
    const auto registration = hotKey.registerHotKey(14, kShiftCmd, 7);
    ASSERT_TRUE(registration.ref);
    ASSERT_TRUE(waitFor([&] { return portal->bindings().size() == 1; }));
    const auto binding = portal->bindings().front();
    // The program's id has to reach the portal before the session opens; the binding carries it.
    EXPECT_EQ(binding.appId, QStringLiteral("lumeno-ocr")) << "registered before the session";
    ASSERT_EQ(binding.shortcuts.size(), 1);
    EXPECT_EQ(binding.shortcuts[0].first, QStringLiteral("capture-screenshot"));
    EXPECT_EQ(binding.shortcuts[0].second.value("preferred_trigger").toString(),
              QStringLiteral("CTRL+SHIFT+e"));
    EXPECT_EQ(binding.shortcuts[0].second.value("description").toString(),
              QStringLiteral("Capture Screenshot"));
    EXPECT_EQ(portal->openSessions(), QStringList{binding.session});
    // The hot key learns its session's path only once the portal answers.
    ASSERT_TRUE(waitFor([&] { return hotKey.session().path() == binding.session; }));

    // Another session's or another shortcut's activation is not ours.
    portal->activate(binding.session + QStringLiteral("x"), QStringLiteral("capture-screenshot"));
    portal->activate(binding.session, QStringLiteral("other"));
    portal->activate(binding.session, QStringLiteral("capture-screenshot"));
    ASSERT_TRUE(waitFor([&] { return pressed.size() >= 1; }));
    // Waits a little longer, so a stray press from the first two activations would show up in the
    // count.
    QTest::qWait(200);
    ASSERT_EQ(pressed.size(), 1);
    // The press hands back the number given at registration.
    EXPECT_EQ(pressed[0][0].toUInt(), 7u);
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(PortalRoad, ABindingAfterAChangeReplacesTheFirst)
{
    const auto portal = startPortal();
    PortalGlobalShortcuts hotKey(m_client);
    QSignalSpy pressed(&hotKey, &GlobalHotKey::pressed);

    const auto first = hotKey.registerHotKey(14, kShiftCmd, 0);
    // Waits for the first session, so the unregister below has a session to close.
    ASSERT_TRUE(waitFor([&] { return !hotKey.session().path().isEmpty(); }));
    const QString firstSession = hotKey.session().path();
    // The recorder's unregister, then the new shortcut's registration.
    hotKey.unregisterHotKey(*first.ref);
    // Control plus key code 96 must bind as LOGO+F5.
    const auto second = hotKey.registerHotKey(96, CarbonModifiers::controlKey, 0);
    ASSERT_TRUE(second.ref);
    EXPECT_NE(*second.ref, *first.ref);
    // Two bindings but only one open session: the first session was closed when the shortcut
    // changed.
    ASSERT_TRUE(waitFor([&] {
        return portal->bindings().size() == 2 && portal->openSessions().size() == 1 &&
               !hotKey.session().path().isEmpty();
    }));
    const auto bindings = portal->bindings();
    EXPECT_EQ(bindings[1].shortcuts[0].second.value("preferred_trigger").toString(),
              QStringLiteral("LOGO+F5"));
    EXPECT_NE(bindings[1].session, firstSession);
    EXPECT_EQ(portal->openSessions(), QStringList{bindings[1].session});

    // An activation on the closed session must not press.
    portal->activate(firstSession, QStringLiteral("capture-screenshot"));
    portal->activate(bindings[1].session, QStringLiteral("capture-screenshot"));
    ASSERT_TRUE(waitFor([&] { return pressed.size() >= 1; }));
    QTest::qWait(200);
    EXPECT_EQ(pressed.size(), 1) << "the closed session still pressed";

    // A registration made again at once, before the portal answered, leaves one session too.
    hotKey.registerHotKey(14, kShiftCmd, 0);
    hotKey.registerHotKey(15, kShiftCmd, 0);
    ASSERT_TRUE(waitFor([&] {
        return portal->bindings().size() == 3 && portal->openSessions().size() == 1 &&
               portal->sessions().size() == 4;
    }));
    EXPECT_EQ(portal->bindings()[2].shortcuts[0].second.value("preferred_trigger").toString(),
              QStringLiteral("CTRL+SHIFT+r"));
}

TEST_F(PortalRoad, ARefusalComesLaterWithItsReasonAndReleasesTheHandle)
{
    // The portal answers the bind with response 1, a refusal.
    const auto portal = startPortal({.bindResponse = 1});
    PortalGlobalShortcuts hotKey(m_client);
    QSignalSpy refused(&hotKey, &GlobalHotKey::refused);

    const auto registration = hotKey.registerHotKey(14, kShiftCmd, 0);
    // The ref is still given at once; the refusal arrives later as a signal.
    ASSERT_TRUE(registration.ref);
    ASSERT_TRUE(waitFor([&] { return refused.size() == 1; }));
    // The refusal names the ref it concerns, so that ref no longer stands for a shortcut.
    EXPECT_EQ(refused[0][0].value<GlobalHotKey::Ref>(), *registration.ref);
    EXPECT_EQ(refused[0][1].toString(),
              QStringLiteral("the shortcut was declined in the desktop's dialog"));
    // The refused session is closed on the portal and forgotten by the hot key.
    EXPECT_TRUE(waitFor([&] { return portal->openSessions().isEmpty(); }));
    EXPECT_TRUE(hotKey.session().path().isEmpty());
}

TEST_F(PortalRoad, AKeyWithoutANameIsRefusedAtOnce)
{
    const auto portal = startPortal();
    PortalGlobalShortcuts hotKey(m_client);
    // Key code 10 names no key, so no trigger exists and the refusal comes back with the call.
    const auto registration = hotKey.registerHotKey(10, kShiftCmd, 0);
    EXPECT_FALSE(registration.ref);
    EXPECT_EQ(registration.why, QStringLiteral("key code 10 names no known key"));
    // Gives a session request time to reach the portal, had one been sent.
    QTest::qWait(200);
    EXPECT_TRUE(portal->sessions().isEmpty());
}

// KDE's own service on the same private bus.
class KdeServiceRoad : public PortalRoad
{
};

// KDE's service presses the action the moment its key is set: the press must reach the program.
TEST_F(KdeServiceRoad, ThePressIsHeardFromTheMomentTheKeyIsSet)
{
    FakeKGlobalAccel service(m_bus.address());
    ASSERT_TRUE(service.isServing());
    KGlobalAccelHotKey hotKey(m_client);
    QSignalSpy pressed(&hotKey, &GlobalHotKey::pressed);

    const auto registration = hotKey.registerHotKey(14, kShiftCmd, 7);
    ASSERT_TRUE(registration.ref) << registration.why.toStdString();
    // KDE's service gets Qt's combined value, 0x06000045 for Ctrl+Shift+E.
    EXPECT_EQ(service.keysSet(), QList<QList<int>>{{0x06000045}});
    // The fake presses while the key is being set, so this passes only if that early press is
    // heard.
    ASSERT_TRUE(waitFor([&] { return pressed.size() == 1; })) << "the press went unheard";
    EXPECT_EQ(pressed[0][0].toUInt(), 7u);
}

} // namespace
