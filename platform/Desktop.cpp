/*
 * Picks the desktop implementation for the running Qt platform, and gives the default grab, which
 * asks grabScreen for each screen in turn and answers at once.
 */
#include "Desktop.h"

#include "NullDesktop.h"
#include "wayland/WaylandDesktop.h"
#include "x11/X11Desktop.h"

#include <QGuiApplication>

namespace lumeno {

std::unique_ptr<Desktop> Desktop::create(QObject *parent)
{
    // If the X11 desktop cannot be made, the platform is not wayland either, so the plain-Qt
    // desktop is used.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto desktop = X11Desktop::create(parent))
            return desktop;
    }
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return std::make_unique<WaylandDesktop>(parent);
    return std::make_unique<NullDesktop>(parent);
}

void Desktop::grabScreens(const QList<DesktopScreen> &screens,
                          std::function<void(DesktopGrab)> done) const
{
    DesktopGrab grab;
    grab.images.reserve(size_t(screens.size()));
    for (const DesktopScreen &screen : screens)
        grab.images.push_back(grabScreen(screen));
    // Called before returning, so a synchronous caller has its answer within the call.
    done(std::move(grab));
}

std::optional<QImage> Desktop::grabScreen(const DesktopScreen &) const
{
    return std::nullopt;
}

} // namespace lumeno
