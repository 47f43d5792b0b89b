#include "PortalScreenshot.h"

#include "WaylandSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QObject>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

namespace lumeno::wayland {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

// Takes the Request object's one Response signal.
class ResponseCatcher : public QObject
{
    Q_OBJECT

public:
    std::optional<uint> response;
    QVariantMap results;

public slots:
    void take(uint code, const QVariantMap &answer)
    {
        response = code;
        results = answer;
    }
};

// Where the portal puts the Request object of this token: the caller's unique name without
// its colon and with its dots as underscores.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

std::optional<PortalScreenshot> requestPortalScreenshot(std::chrono::milliseconds timeout)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token =
        QStringLiteral("lumeno_test_") + QUuid::createUuid().toString(QUuid::Id128);
    ResponseCatcher catcher;
    // Connected before the call: the answer may come before the call's own reply.
    if (!bus.connect(kPortal, requestPath(bus, token),
                     QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                     &catcher, SLOT(take(uint, QVariantMap))))
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{"handle_token", token}, {"interactive", false}};
    QElapsedTimer clock;
    clock.start();
    const QDBusPendingCall pending = bus.asyncCall(call);
    if (!waitUntil([&] { return catcher.response.has_value(); }, timeout))
        return std::nullopt;
    PortalScreenshot answer;
    answer.answered = std::chrono::nanoseconds(clock.nsecsElapsed());
    answer.response = *catcher.response;
    answer.path = QUrl(catcher.results.value("uri").toString()).toLocalFile();
    if (!answer.path.isEmpty())
        answer.image = QImage(answer.path);
    answer.loaded = std::chrono::nanoseconds(clock.nsecsElapsed());
    return answer;
}

} // namespace lumeno::wayland

#include "PortalScreenshot.moc"
