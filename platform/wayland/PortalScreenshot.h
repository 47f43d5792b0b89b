#pragma once

#include "ScreenshotReply.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>

namespace lumeno {

// Pictures of the whole desktop from the desktop's Screenshot portal
// (org.freedesktop.portal.Screenshot, non-interactive), the program registered with the portal
// before the first (registerWithPortal) so that the desktop keeps the permission it granted.
class PortalScreenshot : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTimeout{5000};

    explicit PortalScreenshot(const QDBusConnection &bus, QObject *parent = nullptr);

    // How long a request waits for the portal's answer before it counts as refused.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Asks for one picture. `done` is called exactly once, later, on the main thread, and never
    // once this object is gone. The picture is read and decoded off the main thread; its file is
    // removed also when this object goes meanwhile. A file the portal hands over after the
    // time-out is removed unread, once no later request waits for its own: a portal may write
    // every picture to one path (xdg-desktop-portal-wlr does), and the later one's must not go
    // before it is read.
    void take(std::function<void(ScreenshotReply::Picture)> done);

    ~PortalScreenshot() override;

private:
    friend class ScreenshotRequest;
    // A request has told its outcome.
    void told();
    void removeWhenNoneWaits(const QString &lateFile);

    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout = kTimeout;
    bool m_registered = false;
    int m_waiting = 0;
    QStringList m_lateFiles;
};

} // namespace lumeno
