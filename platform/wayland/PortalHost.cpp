/*
 * Sends one Register call with the app id and empty options to the portal's host registry,
 * ignoring its reply.
 */
#include "PortalHost.h"

#include "PortalAnswer.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace lumeno {

void registerWithPortal(const QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    call << QString::fromLatin1(kAppId) << QVariantMap();
    bus.asyncCall(call);
}

} // namespace lumeno
