#pragma once

#include <QDBusConnection>

namespace lumeno {

// The program's app id, its desktop file's basename.
inline constexpr const char *kAppId = "lumeno-ocr";

// Tells the portal on this bus which program this is, so that the desktop can remember its
// screenshot permission and bind its shortcuts (org.freedesktop.host.portal.Registry, portal
// 1.19 and later). Must come before the connection's first other portal call. Not awaited:
// where the portal has no registry, or has identified the program already (a second
// registration on one connection), the error is ignored and the desktop goes by what it knew.
void registerWithPortal(const QDBusConnection &bus);

} // namespace lumeno
