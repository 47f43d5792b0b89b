/*
 * Picks the global shortcut service for a Wayland session.
 */
#include "WaylandGlobalHotKey.h"

#include "CurrentDesktop.h"
#include "DesktopBindsHotKey.h"
#include "KGlobalAccelHotKey.h"
#include "PortalGlobalShortcuts.h"

namespace lumeno {

std::unique_ptr<GlobalHotKey> createWaylandGlobalHotKey(const QDBusConnection &bus,
                                                        const QString &currentDesktop)
{
    // Without a connected bus, neither D-Bus service is tried and the desktop-binding fallback is
    // used.
    if (bus.isConnected()) {
        // KDE's own service binds for every program, whatever the portal's version.
        if (isKdePlasma(currentDesktop))
            return std::make_unique<KGlobalAccelHotKey>(bus);
        if (PortalGlobalShortcuts::canBind(bus))
            return std::make_unique<PortalGlobalShortcuts>(bus);
    }
    return std::make_unique<DesktopBindsHotKey>();
}

} // namespace lumeno
