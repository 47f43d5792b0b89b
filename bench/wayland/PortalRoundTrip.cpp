/*
 * Asks the Screenshot portal once, the way the program does: it listens for the Response under a
 * fresh handle token, sends a non-interactive request, waits for the Response and decodes the
 * named file with the program's ScreenshotReply::read. Both figures are timed from the moment the
 * call is sent.
 */
#include "PortalRoundTrip.h"

#include "wayland/PortalAnswer.h"
#include "wayland/ScreenshotReply.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <optional>

namespace lumeno::bench {

PortalRoundTrip::Times PortalRoundTrip::take(std::chrono::milliseconds timeout)
{
    using Clock = BenchClock::Clock;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = PortalAnswer::newToken();
    std::optional<uint> code;
    QVariantMap results;
    Clock::time_point answeredAt;
    // Listening before the call, as the program does: the answer may come before the call's own
    // reply. An answer still out at the time-out goes with `waiting`.
    QObject waiting;
    // The handler is parented to `waiting`, which is destroyed on return, so its captured
    // references to these locals never outlive them.
    new PortalAnswer(
        bus, token,
        [&](uint response, const QVariantMap &answer) {
            answeredAt = Clock::now();
            code = response;
            results = answer;
        },
        &waiting);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    // An empty parent-window string; the token fixes the request path before the call, so the
    // listener can already be in place.
    call << QString() << QVariantMap{{"handle_token", token}, {"interactive", false}};
    const Clock::time_point start = Clock::now();
    // The call's own reply is never read; only the Response signal decides.
    const QDBusPendingCall pending = bus.asyncCall(call);
    Times times;
    const bool answered = BenchClock::waitUntil([&] { return code.has_value(); }, timeout);
    // A non-zero response code from the portal is reported as it stands.
    if (!answered || *code != 0) {
        times.why = answered ? QStringLiteral("the portal answered %1").arg(*code)
                             : QStringLiteral("the portal did not answer");
        return times;
    }
    times.answered = BenchClock::ms(start, answeredAt);
    // Read, removed and decoded as the program does it.
    ScreenshotReply::Picture picture = ScreenshotReply::read(*code, results);
    // Covers the wait for the answer as well as the read, so loaded is never below answered.
    times.loaded = BenchClock::ms(start, Clock::now());
    times.ok = picture.image.has_value();
    if (times.ok)
        times.picture = std::move(*picture.image);
    else
        times.why = QStringLiteral("the portal's picture could not be read: ") + picture.why;
    return times;
}

} // namespace lumeno::bench
