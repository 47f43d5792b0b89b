#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace lumeno {

// One screen as the capture sees it. QRectF only carries the four numbers here.
struct DesktopScreen
{
    // The Qt screen the overlay for it is placed on; null only in tests without a display.
    QScreen *screen = nullptr;
    // Global points: origin at the bottom-left corner of the primary screen, y growing up.
    QRectF frame;
    // Device pixels per point of this screen's grab, and native pixels per point of its area.
    qreal devicePixelRatio = 1.0;
    // The screen's top-left corner in native pixels: the desktop's own coordinates, in which
    // window bounds come (on X11 the root window's: origin top-left, y down).
    QPointF nativeOrigin;
};

// One entry of the on-screen window list.
struct DesktopWindow
{
    // Native pixels (see DesktopScreen::nativeOrigin), frame decorations included. Which
    // screen's points they become depends on the screen that holds them (capture/Geometry.h).
    // Absent when the window has no usable bounds; a value with a non-finite number is not a
    // rectangle.
    std::optional<QRectF> bounds;
    // Negative for desktop-level windows, 0 for ordinary ones, positive for docks, panels and
    // windows kept above the others.
    qint32 layer = 0;
};

// What a desktop can say about its windows.
struct WindowList
{
    // Front to back.
    QList<DesktopWindow> windows;
    // Set (for example to "no window pick here") where this desktop cannot list windows at
    // all; a click then takes the screen under it. Empty when the list is simply empty.
    QString unavailable;
};

// The answer to one grabScreens request.
struct DesktopGrab
{
    // One per screen asked for, in that order; an entry is empty where that screen gave no
    // picture. Empty as a whole when the desktop refused.
    std::vector<std::optional<QImage>> images;
    // Why the desktop refused, in a phrase fit for one printed line; empty otherwise.
    QString why;
};

// What the screen capture needs from the desktop. Implementations exist for X11, Wayland and,
// where the desktop offers less, for plain Qt; tests use a fake. Main thread only.
class Desktop : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // X11 on the xcb platform, the Wayland one on the wayland platform, the plain-Qt one otherwise.
    static std::unique_ptr<Desktop> create(QObject *parent = nullptr);

    // Every screen, the primary one first.
    virtual QList<DesktopScreen> screens() const = 0;
    // Global points (see DesktopScreen::frame); nothing while the desktop cannot tell (on
    // Wayland until the pointer enters one of the program's windows).
    virtual std::optional<QPointF> mouseLocation() const = 0;
    // The windows on screen on the current desktop, or why this desktop cannot list them.
    virtual WindowList windowList() const = 0;
    // What the given screens show now, each in device pixels with its device pixel ratio set.
    // `done` is called exactly once, on the main thread: before grabScreens returns on desktops
    // that grab synchronously (this default, which calls grabScreen per screen), later where the
    // desktop has to be asked (within 5 s, a time-out being a refusal). A desktop destroyed
    // before it answers never calls it, so `done` must not outlive what it refers to unguarded.
    // Preconditions: called on the main thread, and not again until `done` of the previous call
    // has been called; `screens` as screens() gave them.
    virtual void grabScreens(const QList<DesktopScreen> &screens,
                             std::function<void(DesktopGrab)> done) const;
    // One screen's picture through the default grabScreens; nothing when the desktop refuses
    // (and always nothing on a desktop that only grabs through grabScreens).
    virtual std::optional<QImage> grabScreen(const DesktopScreen &screen) const;

signals:
    // The user switched to another virtual desktop; userInfo says which, where known.
    void activeSpaceChanged(const QVariantMap &userInfo);
    // A screen was added or removed, or one changed its geometry.
    void screenParametersChanged(const QVariantMap &userInfo);
};

} // namespace lumeno
