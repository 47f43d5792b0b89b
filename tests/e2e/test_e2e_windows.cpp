// The windows of the running tray program under Xvfb with openbox and tint2
// (tests/support/with-x11-session --tray): the preferences opened from the tray menu, a new
// shortcut recorded with real key presses and saved with "OK" and the global hot key following
// it, a recording left empty giving the stored hot key back; the About window; the first-run
// hint under the tray icon.
#include "MainPopoverView.h"
#include "PreferenceLayout.h"
#include "PreferenceView.h"
#include "TrayProgram.h"
#include "X11Session.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumeno;
using namespace lumeno::e2e;
using lumeno::test::PreferenceLayout;

namespace {

// Title that visibleWindowNamed matches to find the preferences window; the tests also wait for no
// window with this title to know it has closed.
const QString kWindowName = QStringLiteral("Preference");
const QString kHintName = QStringLiteral("Lumeno OCR Hint");

// Chooses the tray menu's row that this many Down presses reach.
void chooseTrayMenuRow(int downs)
{
    // Button 3 is the right button in X numbering, which opens the icon's menu; the wait asks for
    // more than one visible window of the program, the icon plus its menu.
    click(trayIconCentre(), 3);
    ASSERT_TRUE(waitUntil([] { return visibleWindows(QStringLiteral("lumeno-ocr")).size() > 1; }))
        << "the tray menu";
    // The Down presses move the highlight from the top, so the row depends on the menu's order:
    // two presses reach the preferences and six reach About in the tests below.
    for (int i = 0; i < downs; ++i)
        key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
}

// The preferences window, opened from the tray menu, once it shows.
std::optional<X11Window> openPreferences()
{
    chooseTrayMenuRow(2);
    std::optional<X11Window> window;
    // The assignment inside the predicate keeps the last window found; if the wait times out, the
    // result stays empty and the caller's ASSERT reports it.
    waitUntil([&] { return (window = visibleWindowNamed(kWindowName)).has_value(); });
    return window;
}

// Starts recording a shortcut in the preferences window whose top-left corner is at origin.
void clickKeyBox(PreferenceLayout &layout, QPoint origin)
{
    // The key box lives on the Shortcuts page, so that tab is clicked first; both positions come
    // from the layout probe and are offsets from the window's top-left corner.
    click(origin + layout.tab(PreferenceView::Shortcuts));
    click(origin + layout.keyBox().center());
}

// xdotool prints the id followed by a newline, so it is trimmed before it is compared with
// X11Window::id; gives nothing when the command fails.
std::optional<QString> activeWindowId()
{
    const auto id = run(QStringLiteral("xdotool"), {"getactivewindow"});
    return id ? std::optional(id->trimmed()) : std::nullopt;
}

// An absent or unreadable file, and a file that is not a JSON object, all give an empty object, so
// checks for a missing key also pass when nothing was saved.
QJsonObject storedSettings(const TrayProgram &program)
{
    QFile file(program.configPath() + "/defaults.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(WindowsEndToEnd, ARecordedShortcutSavedWithOkBecomesTheGlobalHotKey)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under with-x11-session --tray";
    PreferenceLayout layout;
    TrayProgram program;
    ASSERT_TRUE(program.start(deadAddress(), deadAddress()));

    const std::optional<X11Window> window = openPreferences();
    ASSERT_TRUE(window) << program.output().toStdString();
    EXPECT_EQ(window->geometry.size(), QSize(550, 300));
    // The clicks below add the probe's offsets to the real window's corner, which only hits the
    // right widgets when both have the same size.
    ASSERT_EQ(window->geometry.size(), layout.size()) << "the probe lays the window out alike";
    // Key presses go to the active window, so recording waits until this one has come to the
    // front.
    EXPECT_TRUE(waitUntil([&] { return activeWindowId() == window->id; }))
        << "the window comes to the front";
    const QPoint origin = window->geometry.topLeft();

    // Each tab is shown for 300 ms before its screenshot; a tab text such as "Two Words" becomes
    // preferences-Two-Words.png.
    for (int tab = layout.tabCount() - 1; tab >= 0; --tab) {
        click(origin + layout.tab(tab));
        QTest::qWait(300);
        saveScreenshot(window->geometry,
                       QStringLiteral("preferences-%1.png")
                           .arg(layout.tabText(tab).replace(QLatin1Char(' '), QLatin1Char('-'))));
    }

    clickKeyBox(layout, origin);
    key(QStringLiteral("shift+ctrl+k"));
    // The program logs the recorded key code, 40 here, the same number that must later be stored
    // as keyCode.
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("keycode 40"), 10s))
        << program.output().toStdString();
    saveScreenshot(window->geometry, QStringLiteral("preferences-recorded.png"));
    click(origin + layout.okButton());
    // Waiting for the close message before reading defaults.json makes sure the save has happened
    // first.
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Window will close"), 10s));
    EXPECT_TRUE(waitUntil([] { return !visibleWindowNamed(kWindowName); })) << "OK closes it";

    const QJsonObject stored = storedSettings(program);
    // Shift and Ctrl are stored with the symbols ⇧ and ⌘, so shift+ctrl+k is expected as "⇧⌘K".
    EXPECT_EQ(stored.value("hotKey"), QString::fromUtf8("⇧⌘K"));
    EXPECT_EQ(stored.value("eventCharacters"), "K");
    EXPECT_EQ(stored.value("keyCode"), 40);

    // shift+ctrl+e is the hot key the other test still finds working when nothing is stored; after
    // the change it must not open the capture overlay within one second.
    key(QStringLiteral("shift+ctrl+e"));
    EXPECT_FALSE(waitUntil(captureOverlayShown, 1s)) << "the old key starts nothing";
    key(QStringLiteral("shift+ctrl+k"));
    ASSERT_TRUE(waitUntil(captureOverlayShown)) << program.output().toStdString();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([] { return !captureOverlayShown(); }));
    EXPECT_TRUE(program.isRunning());
}

// What the user leaves the recorder with before the window closes, the shortcut empty.
struct EmptyShortcutCase
{
    // Used both as the test name's suffix and in the screenshot's file name.
    const char *name;
    // xdotool keys pressed while recording, if any.
    const char *pressed;
    // Closed by "OK" on the page, or else by the window manager's Alt+F4.
    bool byOk;
};

class EmptyShortcut : public ::testing::TestWithParam<EmptyShortcutCase>
{
};

TEST_P(EmptyShortcut, LeavesTheStoredHotKeyAndTakesNoLetterFromOtherPrograms)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under with-x11-session --tray";
    const EmptyShortcutCase &c = GetParam();
    PreferenceLayout layout;
    TrayProgram program;
    ASSERT_TRUE(program.start(deadAddress(), deadAddress()));

    const std::optional<X11Window> window = openPreferences();
    ASSERT_TRUE(window) << program.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return activeWindowId() == window->id; }));
    const QPoint origin = window->geometry.topLeft();
    clickKeyBox(layout, origin);
    // A null value presses nothing; a bare "k" has no modifier, and the checks below expect the
    // shortcut to stay empty.
    if (c.pressed)
        key(QString::fromLatin1(c.pressed));
    QTest::qWait(300);
    saveScreenshot(window->geometry, QStringLiteral("preferences-%1.png").arg(c.name));
    if (c.byOk)
        click(origin + layout.okButton());
    else
        key(QStringLiteral("alt+F4"));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Window will close"), 10s));
    // The recorder logs "keycode" whenever it takes a key, so its absence shows nothing was
    // recorded.
    EXPECT_FALSE(program.output().contains(QStringLiteral("keycode"))) << "nothing recorded";
    EXPECT_FALSE(storedSettings(program).contains("hotKey"));

    // A line edit in the test's own process acts as another program: if "e" and "k" arrive in it,
    // the tray program did not take those letters for itself.
    QLineEdit probe;
    probe.setWindowTitle(QStringLiteral("Typing probe"));
    probe.resize(300, 40);
    probe.show();
    std::optional<X11Window> other;
    ASSERT_TRUE(
        waitUntil([&] { return (other = visibleWindowNamed("Typing probe")).has_value(); }));
    click(other->geometry.center());
    ASSERT_TRUE(waitUntil([&] { return probe.hasFocus(); }));
    key(QStringLiteral("e"));
    key(QStringLiteral("k"));
    EXPECT_TRUE(waitUntil([&] { return probe.text() == "ek"; })) << probe.text().toStdString();
    EXPECT_FALSE(waitUntil(captureOverlayShown, 1s)) << "a plain letter starts no capture";

    key(QStringLiteral("shift+ctrl+e"));
    // With no hotKey in defaults.json, shift+ctrl+e still starts a capture.
    ASSERT_TRUE(waitUntil(captureOverlayShown)) << "the stored shortcut is back";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([] { return !captureOverlayShown(); }));
    EXPECT_TRUE(program.isRunning());
}

// The name generator turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Closes, EmptyShortcut,
    ::testing::Values(EmptyShortcutCase{"ClosedRightAfterTheClick", nullptr, false},
                      EmptyShortcutCase{"BareLetterThenOk", "k", true}),
    [](const ::testing::TestParamInfo<EmptyShortcutCase> &info) { return info.param.name; });

TEST(WindowsEndToEnd, AFirstStartHangsTheHintFromTheTrayIconUntilItsCloseButton)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under with-x11-session --tray";
    // Empty settings make this the program's first start, which shows the hint.
    TrayProgram program(QJsonObject{});
    ASSERT_TRUE(program.start(deadAddress(), deadAddress()));
    std::optional<X11Window> hint;
    ASSERT_TRUE(waitUntil([&] { return (hint = visibleWindowNamed(kHintName)).has_value(); }))
        << program.output().toStdString();
    EXPECT_EQ(hint->geometry.size(), QSize(MainPopoverView::kWidth, MainPopoverView::kHeight));
    QRect icon;
    // The tray icon is the program's 22×22 window; if none is found, icon stays an empty rectangle
    // and the position checks fail.
    for (const X11Window &window : visibleWindows(QStringLiteral("lumeno-ocr")))
        if (window.geometry.size() == QSize(22, 22))
            icon = window.geometry;
    // Against the icon, on the side with room, kept on the screen beside the panel.
    const QRect &g = hint->geometry;
    // The hint must span the icon's centre horizontally and sit within 8 pixels above or below it.
    EXPECT_TRUE(g.left() <= icon.center().x() && icon.center().x() <= g.right())
        << "hint at " << g.x() << "," << g.y() << ", icon at " << icon.x() << "," << icon.y();
    EXPECT_TRUE(qAbs(g.bottom() - icon.top()) <= 8 || qAbs(g.top() - icon.bottom()) <= 8)
        << "hint at " << g.x() << "," << g.y() << ", icon at " << icon.x() << "," << icon.y();
    saveScreenshot(hint->geometry, QStringLiteral("first-run-hint.png"));
    // Showing the hint writes "MainPopover" as "1"; the value must still be "1" after the hint is
    // closed.
    EXPECT_TRUE(waitUntil([&] { return storedSettings(program).value("MainPopover") == "1"; }));

    // An off-screen copy of the view is laid out only to find where its close button sits; mapTo
    // gives the button's centre relative to the view's corner, which is then added to the hint's
    // corner.
    MainPopoverView layout;
    layout.setAttribute(Qt::WA_DontShowOnScreen);
    layout.show();
    QPushButton *close = layout.closeButton();
    click(hint->geometry.topLeft() + close->mapTo(&layout, close->rect().center()));
    EXPECT_TRUE(waitUntil([] { return !visibleWindowNamed(kHintName); }));
    EXPECT_EQ(storedSettings(program).value("MainPopover"), "1");
    EXPECT_TRUE(program.isRunning());
}

TEST(WindowsEndToEnd, AboutFromTheTrayMenuComesToTheFrontAtItsFixedSize)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under with-x11-session --tray";
    TrayProgram program;
    ASSERT_TRUE(program.start(deadAddress(), deadAddress()));
    chooseTrayMenuRow(6);
    std::optional<X11Window> about;
    ASSERT_TRUE(waitUntil([&] { return (about = visibleWindowNamed("About")).has_value(); }))
        << program.output().toStdString();
    // About is expected at exactly this size.
    EXPECT_EQ(about->geometry.size(), QSize(450, 380));
    EXPECT_TRUE(waitUntil([&] { return activeWindowId() == about->id; }));
    QTest::qWait(300);
    saveScreenshot(about->geometry, QStringLiteral("about.png"));
    key(QStringLiteral("alt+F4"));
    EXPECT_TRUE(waitUntil([] { return !visibleWindowNamed("About"); }));
    EXPECT_TRUE(program.isRunning());
}

} // namespace
