#pragma once

#include "../GlobalHotKey.h"

#include <QDBusConnection>
#include <QString>
#include <memory>

namespace lumeno {

// The global shortcut service of a Wayland desktop, where no program may grab keys itself:
// on KDE Plasma its own shortcut service; where the GlobalShortcuts portal can bind for this
// program, the portal; elsewhere (sway, other wlroots desktops) none, and registrations say
// how to bind `lumeno-ocr --capture` in the desktop's settings.
// currentDesktop is $XDG_CURRENT_DESKTOP: a colon-separated list ("KDE", "ubuntu:GNOME").
std::unique_ptr<GlobalHotKey> createWaylandGlobalHotKey(const QDBusConnection &bus,
                                                        const QString &currentDesktop);

} // namespace lumeno
