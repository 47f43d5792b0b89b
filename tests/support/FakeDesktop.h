#pragma once

#include "Desktop.h"

#include <QHash>
#include <deque>
#include <functional>

namespace lumeno {

// A desktop whose screens, mouse, window list and grabs the test sets. By default each screen's
// grab is black, frame size times its device pixel ratio, with that ratio set, and grabScreens
// answers before it returns, as X11 does; it can also answer later, as a desktop that has to be
// asked does, or refuse.
class FakeDesktop : public Desktop
{
    Q_OBJECT

public:
    using Desktop::Desktop;

    void setScreens(QList<DesktopScreen> screens) { m_screens = std::move(screens); }
    void setMouseLocation(QPointF location) { m_mouse = location; }
    // The desktop cannot tell where the mouse is, as on Wayland.
    void setMouseUnknown() { m_mouse.reset(); }
    void setWindowList(QList<DesktopWindow> windows) { m_windows.windows = std::move(windows); }
    // A desktop that cannot list windows at all, saying so with this text.
    void setWindowListUnavailable(QString why) { m_windows.unavailable = std::move(why); }
    // The grab of the screen at that index of screens(); nothing means the desktop refuses.
    void setGrab(int screenIndex, std::optional<QImage> grab) { m_grabs[screenIndex] = grab; }
    // Per-screen grabs made, whether answered yet or not.
    int grabCount() const { return m_grabCount; }
    // grabScreens calls made, and how many of them were waiting at most at one time.
    int grabRequestCount() const { return m_grabRequestCount; }
    int mostGrabsWaiting() const { return m_mostWaiting; }

    // Later: grabScreens holds its `done` until answerGrab() instead of calling it at once.
    void setAnswerLater(bool later) { m_answerLater = later; }
    // Every grab from now on is refused with this reason; nothing grabs again.
    void setRefusal(std::optional<QString> why) { m_refusal = std::move(why); }
    // Answers the oldest waiting grabScreens call (grabbing or refusing as set now); false when
    // none waits.
    bool answerGrab();
    // Called at the start of every grab, to look at the desktop as it is then.
    std::function<void()> onGrab;
    int windowListCount() const { return m_windowListCount; }

    void emitActiveSpaceChanged(const QVariantMap &userInfo) { emit activeSpaceChanged(userInfo); }
    void emitScreenParametersChanged(const QVariantMap &userInfo)
    {
        emit screenParametersChanged(userInfo);
    }

    QList<DesktopScreen> screens() const override { return m_screens; }
    std::optional<QPointF> mouseLocation() const override { return m_mouse; }
    WindowList windowList() const override;
    void grabScreens(const QList<DesktopScreen> &screens,
                     std::function<void(DesktopGrab)> done) const override;
    std::optional<QImage> grabScreen(const DesktopScreen &screen) const override;

    // A black grab of the screen with its ratio set.
    static QImage blankGrab(const DesktopScreen &screen);

private:
    QList<DesktopScreen> m_screens;
    bool answerOldest() const;

    struct WaitingGrab
    {
        QList<DesktopScreen> screens;
        std::function<void(DesktopGrab)> done;
    };

    std::optional<QPointF> m_mouse = QPointF();
    WindowList m_windows;
    QHash<int, std::optional<QImage>> m_grabs;
    bool m_answerLater = false;
    std::optional<QString> m_refusal;
    mutable std::deque<WaitingGrab> m_waiting;
    mutable int m_grabCount = 0;
    mutable int m_grabRequestCount = 0;
    mutable int m_mostWaiting = 0;
    mutable int m_windowListCount = 0;
};

} // namespace lumeno
