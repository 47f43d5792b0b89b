/*
 * Asks the desktop portal for a non-interactive screenshot over the session D-Bus. It then waits
 * up to a time-out for the portal's answer and reads back the image file the answer names. It
 * records when the answer arrived and when the image had been loaded.
 */
#include "PortalScreenshot.h"

#include "WaylandSession.h"
#include "wayland/PortalAnswer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QUrl>
#include <QVariantMap>

namespace lumeno::wayland {

std::optional<PortalScreenshot> requestPortalScreenshot(std::chrono::milliseconds timeout)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The token is also sent as handle_token below, so the answer can be matched to this request.
    const QString token = PortalAnswer::newToken();
    std::optional<uint> response;
    QVariantMap results;
    // Listening before the call: the answer may come before the call's own reply. An answer
    // still out at the time-out goes with `waiting`.
    QObject waiting;
    new PortalAnswer(
        bus, token,
        [&](uint code, const QVariantMap &answer) {
            response = code;
            results = answer;
        },
        &waiting);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    // An empty parent-window string and interactive false request a direct capture.
    call << QString() << QVariantMap{{"handle_token", token}, {"interactive", false}};
    QElapsedTimer clock;
    clock.start();
    const QDBusPendingCall pending = bus.asyncCall(call);
    // On time-out the outstanding reply is dropped and nothing is returned.
    if (!waitUntil([&] { return response.has_value(); }, timeout))
        return std::nullopt;
    PortalScreenshot answer;
    // Both times are measured from just before the call, so loaded minus answered is the load
    // time.
    answer.answered = std::chrono::nanoseconds(clock.nsecsElapsed());
    answer.response = *response;
    // The uri is a file URL; an empty path leaves the image null.
    answer.path = QUrl(results.value("uri").toString()).toLocalFile();
    if (!answer.path.isEmpty())
        answer.image = QImage(answer.path);
    answer.loaded = std::chrono::nanoseconds(clock.nsecsElapsed());
    return answer;
}

} // namespace lumeno::wayland
