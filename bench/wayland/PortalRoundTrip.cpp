#include "PortalRoundTrip.h"

#include "wayland/ScreenshotReply.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace lumeno::bench {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Where the portal puts the Request object of this token: the caller's unique name without its
// colon and with its dots as underscores.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

PortalRoundTrip::Times PortalRoundTrip::take(std::chrono::milliseconds timeout)
{
    using Clock = BenchClock::Clock;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = QStringLiteral("lumeno_bench_%1").arg(++m_requests);
    const QString path = requestPath(bus, token);
    m_code.reset();
    Times times;
    // Connected before the call: the answer may come before the call's own reply.
    if (!bus.connect(kPortal, path, kRequest, QStringLiteral("Response"), this,
                     SLOT(response(uint, QVariantMap)))) {
        times.why = QStringLiteral("cannot listen for the portal's answer");
        return times;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{"handle_token", token}, {"interactive", false}};
    const Clock::time_point start = Clock::now();
    const QDBusPendingCall pending = bus.asyncCall(call);
    const bool answered = BenchClock::waitUntil([this] { return m_code.has_value(); }, timeout);
    bus.disconnect(kPortal, path, kRequest, QStringLiteral("Response"), this,
                   SLOT(response(uint, QVariantMap)));
    if (!answered || *m_code != 0) {
        times.why = answered ? QStringLiteral("the portal answered %1").arg(*m_code)
                             : QStringLiteral("the portal did not answer");
        return times;
    }
    times.answered = BenchClock::ms(start, m_answeredAt);
    // Read, removed and decoded as the program does it.
    ScreenshotReply::Picture picture = ScreenshotReply::read(*m_code, m_results);
    times.loaded = BenchClock::ms(start, Clock::now());
    times.ok = picture.image.has_value();
    if (times.ok)
        times.picture = std::move(*picture.image);
    else
        times.why = QStringLiteral("the portal's picture could not be read: ") + picture.why;
    return times;
}

void PortalRoundTrip::response(uint code, const QVariantMap &results)
{
    m_answeredAt = BenchClock::Clock::now();
    m_code = code;
    m_results = results;
}

} // namespace lumeno::bench
