// The tray program from the hot key to recognised, translated and copied text, driven under
// Xvfb with openbox and tint2 (tests/support/with-x11-session --tray) as a user would.
#include "FakeHttpServer.h"
#include "KeyHolder.h"
#include "PopoverLayout.h"
#include "TextWindow.h"
#include "RequestConfig.h"
#include "Translation.h"
#include "TrayProgram.h"
#include "X11Session.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <semaphore>
#include <xcb/xcb.h>

using namespace lumeno;
using namespace lumeno::e2e;

namespace {

// Qt's own wait gives up after 5 s, too soon for a loaded machine.
constexpr int kExposeMs = 20000;

// Also the popover's window title, by which popover() finds it and otherProgramWindows() leaves it
// out.
const QString kPopoverName = QStringLiteral("Lumeno OCR");
// The fixed text the fake service answers with; tests look for it in the program's output and on
// the clipboard.
const QString kTranslation = QStringLiteral("BONJOUR LUMENO");

// The text window where the capture's clicks find it.
class PlacedTextWindow : public TextWindow
{
public:
    // Moved to (200, 200) and shown at once, so that SetUp can wait for it to be exposed and
    // captureTextWindow can aim at its centre.
    PlacedTextWindow() : TextWindow(QStringLiteral(" "))
    {
        move(200, 200);
        show();
    }
};

// The translation service: checks the signed form and answers with a fixed text.
class TranslationService
{
public:
    TranslationService()
    {
        // The expected sign is the hex MD5 of appid, q, salt and the secret key, joined in that
        // order, and it is compared with the form's sign field.
        m_server.setReplyFunction([this](const HttpRequest &request) {
            const QUrlQuery form(QString::fromUtf8(request.body));
            const QString appId = form.queryItemValue("appid", QUrl::FullyDecoded);
            const QString text = form.queryItemValue("q", QUrl::FullyDecoded);
            const QString salt = form.queryItemValue("salt", QUrl::FullyDecoded);
            const QByteArray expected =
                QCryptographicHash::hash((appId + text + salt + kTranslationSecretKey).toUtf8(),
                                         QCryptographicHash::Md5)
                    .toHex();
            // Holds the verdict on the latest request only; it is atomic so the test can read it
            // while replies are being made, and an empty text also counts as wrongly signed.
            m_signedCorrectly = !text.isEmpty() && appId == kTranslationAppId &&
                                form.queryItemValue("sign").toLatin1() == expected;
            // A wrong sign still gets status 200 with an error body, so the failure is carried
            // only in the body.
            if (!m_signedCorrectly)
                return HttpResponse{200, R"({"error_code":"54001","error_msg":"Invalid Sign"})",
                                    "application/json"};
            // %1 is filled with kTranslation, the text the tests then expect after "Translation: "
            // in the program's output.
            return HttpResponse{
                200,
                QStringLiteral(
                    R"({"from":"en","to":"fra","trans_result":[{"src":"x","dst":"%1"}]})")
                    .arg(kTranslation)
                    .toUtf8(),
                "application/json"};
        });
    }
    bool start() { return m_server.start().ok; }
    QUrl baseUrl() const { return m_server.baseUrl(); }
    bool signedCorrectly() const { return m_signedCorrectly; }
    size_t requestCount() const { return m_server.requests().size(); }

private:
    test::FakeHttpServer m_server;
    std::atomic<bool> m_signedCorrectly = false;
};

// An OCR server that holds each request until the test lets it fail.
class SlowFailingServer
{
public:
    SlowFailingServer()
    {
        // Each reply waits until fail() releases a permit or 120 s pass; either way it then
        // answers with status 500.
        m_server.setReplyFunction([this](const HttpRequest &) {
            // Bounded, so that a test that stops early still ends.
            m_failures.try_acquire_for(120s);
            ++m_failed;
            return HttpResponse{500, R"({"message":"slow failure"})"};
        });
    }
    ~SlowFailingServer()
    {
        // Releases as many permits as the semaphore can hold, so up to that many waiting replies
        // end before the server stops.
        m_failures.release(kHeldAtMost);
        m_server.stop();
    }
    bool start() { return m_server.start().ok; }
    QUrl baseUrl() const { return m_server.baseUrl(); }
    size_t requestCount() const { return m_server.requests().size(); }
    // The request that waits longest now gets its failure.
    void fail() { m_failures.release(); }
    // The failures on their way to the program: the loopback hands them over at once.
    int failedCount() const { return m_failed; }

private:
    // Both the semaphore's maximum count and the number of permits the destructor releases at
    // once.
    static constexpr int kHeldAtMost = 16;
    std::counting_semaphore<kHeldAtMost> m_failures{0};
    // Incremented in the reply function once its wait ends, just before the 500 goes out.
    std::atomic<int> m_failed = 0;
    test::FakeHttpServer m_server;
};

std::optional<X11Window> popover()
{
    return visibleWindowNamed(kPopoverName);
}

// Takes the text window with the hot key and waits for the popover.
std::optional<X11Window> captureTextWindow(const PlacedTextWindow &window)
{
    // The click is sent only after the overlay is shown; before that, it would land on the text
    // window itself.
    key(QStringLiteral("shift+ctrl+e"));
    if (!waitUntil(captureOverlayShown))
        return std::nullopt;
    // The text window's centre in root coordinates, which xdotool expects.
    const QPoint inside = window.mapToGlobal(window.rect().center());
    // The highlight follows the mouse; the release takes the window under it.
    xdotool({"mousemove", QString::number(inside.x() + 5), QString::number(inside.y())});
    click(inside);
    std::optional<X11Window> shown;
    // The last value seen is kept, so a timeout returns nullopt and the caller reports the
    // failure.
    waitUntil([&] { return (shown = popover()).has_value(); });
    return shown;
}

// The program's windows other than its tray icon, the popover and the capture overlays: the
// tray menu or an alert.
std::vector<X11Window> otherProgramWindows()
{
    // Windows are told apart by size and title only: 22 by 22 is taken as the tray icon and the
    // screen's size as an overlay, so a menu or alert of either size would not be counted.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::vector<X11Window> others;
    for (const X11Window &window : visibleWindows(QStringLiteral("lumeno-ocr")))
        if (window.geometry.size() != QSize(22, 22) && window.geometry.size() != screen &&
            window.name != kPopoverName)
            others.push_back(window);
    return others;
}

class TrayEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test needs the xcb platform, the fake translation service and an exposed text
        // window; a failure here stops the test before any program starts.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under with-x11-session --tray";
        ASSERT_TRUE(m_translation.start());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window, kExposeMs));
    }

    // Members are built before SetUp runs, so the text window is already shown when the wait for
    // its exposure begins.
    PlacedTextWindow m_window;
    TranslationService m_translation;
    // Used for the popover's expected size and for the offsets of its controls from its top-left
    // corner.
    PopoverLayout m_layout;
};

TEST_F(TrayEndToEnd, HotKeyCaptureRecognisesTranslatesAndCopies)
{
    // The OCR server runs on its own free port, and the program is pointed at its address.
    OcrServer server;
    ASSERT_TRUE(server.start());
    TrayProgram program;
    ASSERT_TRUE(program.start(server.baseUrl(), m_translation.baseUrl()));

    const auto shown = captureTextWindow(m_window);
    ASSERT_TRUE(shown) << program.output().toStdString();
    // The click points below are offsets from the popover's corner, so they are valid only if the
    // popover has the layout's size.
    ASSERT_EQ(shown->geometry.size(), m_layout.size()) << "the probe lays the popover out alike";
    const QPoint origin = shown->geometry.topLeft();

    click(origin + m_layout.ocrButton());
    // The recognised text is checked through the program's output, which collect() gathers while
    // waitForOutput polls.
    ASSERT_TRUE(program.waitForOutput("LUMENO", 60s)) << program.output().toStdString();

    click(origin + m_layout.translateButton());
    ASSERT_TRUE(program.waitForOutput("Translation: " + kTranslation, 30s))
        << program.output().toStdString();
    // Checked after the translation has arrived, so it judges the request that produced it.
    EXPECT_TRUE(m_translation.signedCorrectly());
    saveScreenshot(shown->geometry, QStringLiteral("popover.png"));

    click(origin + m_layout.ocrCopyIcon());
    QString copied;
    // The clipboard is polled because it may be read before the program has set it; the last value
    // read is kept for the failure message.
    ASSERT_TRUE(waitUntil([&] { return (copied = clipboardText()).contains("LUMENO"); }))
        << copied.toStdString();
    EXPECT_TRUE(copied.contains("HELLO")) << copied.toStdString();
    EXPECT_TRUE(program.output().contains(copied)) << "the pane holds exactly the recognised text";

    click(origin + m_layout.translationCopyIcon());
    EXPECT_TRUE(waitUntil([] { return clipboardText() == kTranslation; }));

    click(origin + m_layout.targetMenuButton());
    // The target menu is found as a program window that is neither icon, overlay nor popover.
    ASSERT_TRUE(waitUntil([] { return !otherProgramWindows().empty(); })) << "the target menu";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([] { return otherProgramWindows().empty(); })) << "Escape closes it";
    EXPECT_TRUE(popover().has_value()) << "and leaves the popover with its text open";

    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([] { return !popover(); })) << "Escape closes the popover";
    EXPECT_TRUE(program.isRunning());
}

TEST_F(TrayEndToEnd, ThePopoverIsNoTaskOfItsOwn)
{
    TrayProgram program;
    // The OCR server is a dead address, since only the popover window's hints and focus are
    // checked.
    ASSERT_TRUE(program.start(deadAddress(), m_translation.baseUrl()));
    const auto shown = captureTextWindow(m_window);
    ASSERT_TRUE(shown) << program.output().toStdString();
    // xprop prints the window's state atoms, and both skip hints must be among them.
    const QString states =
        run(QStringLiteral("xprop"), {"-id", shown->id, "_NET_WM_STATE"}).value_or(QString());
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << states.toStdString();
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_PAGER")) << states.toStdString();

    // Switching windows goes back and forth between the two ordinary windows, never to it.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.setGeometry(300, 600, 300, 150);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, kExposeMs));
    // X window ids as decimal strings, in the same form as those xdotool prints, so they compare
    // as plain text.
    const QStringList ordinary{QString::number(m_window.winId()), QString::number(other.winId())};
    const auto active = [] {
        return run(QStringLiteral("xdotool"), {"getactivewindow"}).value_or(QString()).trimmed();
    };
    // Clicking the popover makes it the active window, so the alt+Tab sequence starts from it.
    click(shown->geometry.center());
    ASSERT_TRUE(waitUntil([&] { return active() == shown->id; }));
    QString previous = shown->id;
    // Three switches: each must leave the previous window and land on one of the two ordinary
    // windows.
    for (int i = 0; i < 3; ++i) {
        key(QStringLiteral("alt+Tab"));
        QString now;
        EXPECT_TRUE(waitUntil([&] {
            now = active();
            return now != previous && ordinary.contains(now);
        })) << "switch "
            << i << " went to " << now.toStdString() << ", the popover is "
            << shown->id.toStdString();
        previous = now;
    }
}

TEST_F(TrayEndToEnd, AHotKeyHeldElsewhereLeavesTheMenuItemWorkingAndEscapeOpensNothing)
{
    KeyHolder holder;
    // The grab must succeed before the program starts, so the program finds the hot key already
    // taken.
    ASSERT_TRUE(holder.grab());
    TrayProgram program;
    ASSERT_TRUE(program.start(deadAddress(), m_translation.baseUrl()));
    ASSERT_TRUE(program.waitForOutput("not registered", 10s)) << program.output().toStdString();
    EXPECT_EQ(program.output().count("not registered"), 1) << "one line, no more";
    EXPECT_TRUE(program.output().contains("Hot key Ctrl+Shift+E not registered"))
        << "keys named as on this platform: " << program.output().toStdString();

    key(QStringLiteral("shift+ctrl+e"));
    // Only 1 s: the overlay is expected never to appear, so a longer wait would only slow the
    // test.
    EXPECT_FALSE(waitUntil(captureOverlayShown, 1s)) << "the key belongs to the other program";

    // Button 3, the right button, at the icon's current centre.
    click(trayIconCentre(), 3);
    ASSERT_TRUE(waitUntil([] { return !otherProgramWindows().empty(); })) << "the tray menu";
    // The first row is "Capture Screenshot".
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil(captureOverlayShown)) << program.output().toStdString();

    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([] { return !captureOverlayShown(); }));
    // The end of the capture is confirmed through the output before the check that no popover
    // follows.
    ASSERT_TRUE(program.waitForOutput("post endcapture: kNotifyCaptureEnd", 10s));
    EXPECT_FALSE(waitUntil([] { return popover().has_value(); }, 1s)) << "a cancel opens nothing";

    // The item's key equivalent works while the menu is open, as the menu then has the keyboard.
    click(trayIconCentre(), 3);
    ASSERT_TRUE(waitUntil([] { return !otherProgramWindows().empty(); })) << "the tray menu";
    key(QStringLiteral("shift+ctrl+e"));
    ASSERT_TRUE(waitUntil(captureOverlayShown)) << program.output().toStdString();
    // The overlay is already shown at this point, so an open menu would still be found.
    EXPECT_TRUE(otherProgramWindows().empty()) << "the menu closed";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([] { return !captureOverlayShown(); }));
    EXPECT_TRUE(program.isRunning());
}

TEST_F(TrayEndToEnd, AServerThatIsDownEndsInTheFailureAlert)
{
    TrayProgram program;
    ASSERT_TRUE(program.start(deadAddress(), m_translation.baseUrl()));
    const auto shown = captureTextWindow(m_window);
    ASSERT_TRUE(shown) << program.output().toStdString();

    // The OCR server address refuses connections, so the request fails without waiting for an
    // answer.
    click(shown->geometry.topLeft() + m_layout.ocrButton());
    std::vector<X11Window> alerts;
    ASSERT_TRUE(waitUntil([&] { return !(alerts = otherProgramWindows()).empty(); }))
        << program.output().toStdString();
    // The alert with its decorations, message and "OK" lies inside the screen's available
    // area, although the popover hangs at the screen's right edge above the panel.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QRect alert;
    // Polled because the window manager may still move the alert after mapping it; frameOf
    // includes its decorations, and the empty rectangle used when no alert is found is not
    // contained, so the wait goes on.
    EXPECT_TRUE(waitUntil([&] {
        const auto shown = otherProgramWindows();
        alert = shown.empty() ? QRect() : frameOf(shown.front());
        return available.contains(alert);
    })) << alert.x()
        << "," << alert.y() << " " << alert.width() << "x" << alert.height();
    // The whole screen: the window manager moves the decorated alert after it is mapped.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    saveScreenshot(screen, QStringLiteral("server-down-alert.png"));
    // Return presses the alert's OK.
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitUntil([] { return otherProgramWindows().empty(); })) << "OK dismisses it";
    EXPECT_TRUE(popover().has_value()) << "the popover stays with its state";
}

TEST_F(TrayEndToEnd, AFailureShowsItsAlertOnlyWhileThePopoverIsOpen)
{
    SlowFailingServer server;
    ASSERT_TRUE(server.start());
    TrayProgram program;
    ASSERT_TRUE(program.start(server.baseUrl(), m_translation.baseUrl()));
    const auto shown = captureTextWindow(m_window);
    ASSERT_TRUE(shown) << program.output().toStdString();
    const QPoint ocr = shown->geometry.topLeft() + m_layout.ocrButton();

    click(ocr);
    // The request is known to be held once the server has it; fail() then releases exactly that
    // one.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    server.fail();
    ASSERT_TRUE(waitUntil([] { return !otherProgramWindows().empty(); }))
        << "the alert over the open popover: " << program.output().toStdString();
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([] { return otherProgramWindows().empty(); }));

    // Closed before the failure comes, and a capture runs when it does.
    click(ocr);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 2; }));
    // The popover is closed while the second request is still held, and a new capture is open when
    // its failure arrives.
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([] { return !popover(); }));
    key(QStringLiteral("shift+ctrl+e"));
    ASSERT_TRUE(waitUntil(captureOverlayShown));
    server.fail();
    // Waits until the reply has gone out, so the 2 s check below covers the time the failure takes
    // to reach the program.
    ASSERT_TRUE(waitUntil([&] { return server.failedCount() == 2; }));
    EXPECT_FALSE(waitUntil([] { return !otherProgramWindows().empty(); }, 2s))
        << "an alert over the capture";
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([] { return !captureOverlayShown(); }));
    // Once the capture is cancelled, the earlier failure must bring up neither an alert nor the
    // popover.
    EXPECT_FALSE(waitUntil([] { return !otherProgramWindows().empty() || popover(); }, 1s))
        << "an alert or the popover after the capture";
}

TEST_F(TrayEndToEnd, ItsOwnServerKilledStartsAgainAndTheNextOcrWorks)
{
    // Another run of a test on the machine may hold the address for a while.
    ASSERT_TRUE(waitUntil([] { return !defaultServerAnswers(); }, 300s))
        << "something else answers at " << defaultServer().toString().toStdString();
    TrayProgram program;
    ASSERT_TRUE(program.start(defaultServer(), m_translation.baseUrl()));
    const QString listening = "listening on " + defaultServer().toString();
    ASSERT_TRUE(program.waitForOutput(listening, 120s)) << program.output().toStdString();
    const std::vector<qint64> first = serverChildren(program.processId());
    ASSERT_EQ(first.size(), 1u) << "the program's own server";
    const auto shown = captureTextWindow(m_window);
    ASSERT_TRUE(shown) << program.output().toStdString();
    const QPoint ocr = shown->geometry.topLeft() + m_layout.ocrButton();

    // Held still until the request waits in its queue, so that it dies with the request in hand.
    ASSERT_EQ(::kill(pid_t(first.front()), SIGSTOP), 0);
    click(ocr);
    EXPECT_TRUE(waitUntil([] { return pendingConnections(quint16(defaultServer().port())) > 0; }));
    ASSERT_EQ(::kill(pid_t(first.front()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([] { return !otherProgramWindows().empty(); }))
        << "the failure alert: " << program.output().toStdString();
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([] { return otherProgramWindows().empty(); }));

    // A second "listening on" line for the same address shows that the program started a new
    // server.
    ASSERT_TRUE(waitUntil([&] { return program.output().count(listening) == 2; }, 120s))
        << "started again: " << program.output().toStdString();
    EXPECT_EQ(program.output().count("starting it again"), 1)
        << "one line for the restart: " << program.output().toStdString();
    const std::vector<qint64> second = serverChildren(program.processId());
    ASSERT_EQ(second.size(), 1u);
    // A different pid shows a new process rather than the first one resumed.
    EXPECT_NE(second.front(), first.front());
    click(ocr);
    // The OCR now goes to the new server, so text arrives and no alert appears.
    EXPECT_TRUE(program.waitForOutput("LUMENO", 60s)) << program.output().toStdString();
    EXPECT_TRUE(otherProgramWindows().empty()) << "no alert";
}

} // namespace
