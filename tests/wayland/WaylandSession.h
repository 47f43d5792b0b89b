#pragma once

#include "InputHelper.h"
#include "X11Session.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonValue>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

namespace lumeno::wayland {

using namespace std::chrono_literals;
// Polling and running tools is the same on either desktop.
using e2e::run;
using e2e::runForBytes;
using e2e::waitUntil;

// What the suites of Wayland sessions ask of the desktop tests/support/with-wayland-session
// starts: headless sway with one or two outputs, the Screenshot portal, and the tools the scripts
// install (swaymsg, grim, wtype, wl-paste) with the virtual-pointer helper. Positions and
// rectangles are in sway's layout coordinates, which are Qt's global ones: logical pixels, an
// output at scale 2 covering half its mode's size. Every wait polls while Qt's event loop runs.

// Where the session copied the programs it was given (the test itself, lumeno-ocr,
// lumeno-ocr-server, wayland-virtual-pointer, the suites' helpers): the session's user may not
// read the build folder. Empty outside a session.
QString sessionProgram(const QString &name);
// Where a test keeps its pictures; the session copies them to wayland-artifacts/ of the build
// folder at its end.
QString artifactPath(const QString &name);
// What the session promised, so that a test can tell a broken session from a run outside one.
bool insideSession();
int promisedOutputs();
bool promisedSecondOutputAtScale2();
QColor backgroundColour();

struct SwayOutput
{
    QString name;
    QRect rect;   // its part of the layout
    double scale; // the output's scale factor
    QSize mode;   // its mode in device pixels
};

// A window ("view") of sway's tree, on the output whose subtree holds it.
struct SwayWindow
{
    qint64 pid;
    QString appId; // the Wayland app_id, which Qt takes from the desktop file name
    QString title;
    QString output;
    QRect rect;    // sway's rect: the window and its borders, without its title bar
    QRect content; // the window's own surface, where its widgets lie
    QRect frame;   // the window as the user sees it: rect with its title bar on top
    bool fullscreen; // fullscreen on its output (fullscreen_mode 1)
    bool visible;
    bool focused;
};

// The session as seen and driven through the compositor. One object per test: it holds the
// virtual pointer, which has to exist before the windows it is to reach (a client binds its
// pointer when the seat gains one), so make it before starting the program under test.
//
// The program under test starts with e2e::TrayProgram::launch(sessionProgram("lumeno-ocr"),
// "wayland", ...): it finds the compositor through WAYLAND_DISPLAY, an absolute path, although
// it gets an XDG_RUNTIME_DIR of its own; a second lumeno-ocr, such as "lumeno-ocr --capture",
// needs that folder (TrayProgram::runtimePath()) to find the first.
class WaylandSession
{
public:
    WaylandSession();

    // Whether the virtual pointer is there; the reason otherwise.
    bool isReady() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    // --- sway ---
    // swaymsg -r with these arguments, its JSON answer read; nothing when it failed.
    std::optional<QJsonValue> swaymsg(const QStringList &arguments) const;
    std::vector<SwayOutput> outputs() const;
    std::optional<SwayOutput> output(const QString &name) const;
    // The bounding rectangle of all outputs.
    QRect layout() const;
    // Every window of the tree, front to back as sway lists them.
    std::vector<SwayWindow> windows() const;
    std::vector<SwayWindow> windowsOf(qint64 pid) const;
    // Until the process shows exactly this many windows, each fullscreen and covering the
    // output it is on, one per output; count 0 waits until it shows none.
    //
    // The tree is sway's pending state: it may run ahead of the screen and of where input goes
    // by a transaction, which waits for the clients' answers to their configure events (up to
    // 200 ms). A pointer action right after it may reach a window that is still moving, and a
    // press held across the move loses its window. Before such input, wait until the screen
    // shows the windows in their places (grab, grabOutput).
    bool waitForFullscreenWindows(qint64 pid, int count,
                                  std::chrono::milliseconds timeout = 20s) const;

    // --- the virtual pointer; each returns once the compositor has taken the events in ---
    bool movePointer(const QPoint &to);
    bool press(const QString &button = QStringLiteral("left"));
    bool release(const QString &button = QStringLiteral("left"));
    bool click(const QPoint &at, const QString &button = QStringLiteral("left"));
    // Presses the left button at from, moves in this many even steps to to, releases there.
    bool drag(const QPoint &from, const QPoint &to, int steps = 10);

    // --- the keyboard, through wtype's virtual keyboard; the focused window gets it ---
    // A named key (an XKB keysym name such as "Escape" or "Return"), with modifiers held
    // ("ctrl", "shift", "alt", "logo").
    bool key(const QString &name, const QStringList &modifiers = {}) const;
    bool typeText(const QString &text) const;

    // --- the clipboard, read through wl-paste ---
    QStringList clipboardTypes() const;
    std::optional<QByteArray> clipboardData(const QString &type) const;
    // The clipboard's image/png, decoded; a null image when it offers none.
    QImage clipboardImage() const;

    // --- what the desktop shows, through grim ---
    // This part of the layout (all of it by default) at this scale: at 1 a pixel of the
    // picture is a layout pixel.
    QImage grab(const QRect &area = {}, double scale = 1) const;
    // This output's picture in its own device pixels, pixel for pixel what it shows whatever
    // its scale (a picture of several outputs at one scale resamples some of them); a null
    // image when there is no such output.
    QImage grabOutput(const QString &name) const;
    // grab(area, scale) kept as a PNG artefact of this name.
    bool saveScreenshot(const QString &name, const QRect &area = {}, double scale = 1) const;

private:
    bool pointer(const QString &command);

    test::InputHelper m_pointer;
    QPoint m_origin;
    QString m_error;
};

} // namespace lumeno::wayland
