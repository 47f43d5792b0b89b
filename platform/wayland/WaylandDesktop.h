#pragma once

#include "../Desktop.h"
#include "../QtScreens.h"

#include <QDBusConnection>

namespace lumeno {

class KWinScreenShot;
class PortalScreenshot;

// The desktop of a Wayland session, where only the compositor may read the screen and knows the
// windows: grabs come from the desktop's Screenshot portal (on KDE Plasma from KWin's own
// screenshot first), one picture of the whole layout cut per screen; the window list and workspace
// switches come from sway's IPC where the session is sway's ($SWAYSOCK); the pointer is unknown
// until it enters one of the program's windows.
class WaylandDesktop : public Desktop
{
    Q_OBJECT

public:
    // swaySocket: sway's IPC socket, empty where the compositor is not sway. currentDesktop:
    // $XDG_CURRENT_DESKTOP, a colon-separated list ("KDE", "ubuntu:GNOME").
    WaylandDesktop(const QDBusConnection &bus, QString swaySocket, const QString &currentDesktop,
                   QObject *parent = nullptr);
    // On the session bus, with sway's socket from $SWAYSOCK and the desktop's name from
    // $XDG_CURRENT_DESKTOP.
    explicit WaylandDesktop(QObject *parent = nullptr);

    // Qt's screens, their native origins as WaylandScreens gives them.
    QList<DesktopScreen> screens() const override;
    std::optional<QPointF> mouseLocation() const override;
    // sway's visible windows in native pixels; "no window pick here" elsewhere.
    WindowList windowList() const override;
    void grabScreens(const QList<DesktopScreen> &screens,
                     std::function<void(DesktopGrab)> done) const override;

private:
    QtScreens m_screens;
    PortalScreenshot *m_portal;
    // KDE Plasma's own screenshot, tried before the portal; null elsewhere.
    KWinScreenShot *m_kwin = nullptr;
    QString m_swaySocket;
    // The parent of the cuts under way off the main thread: they end unheard with the desktop.
    QObject *m_cuts;
};

} // namespace lumeno
