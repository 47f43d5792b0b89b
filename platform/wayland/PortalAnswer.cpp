/*
 * Listens for a portal Request's Response at the path its token predicts, re-listens at the handle
 * the call returns when that differs, and passes the first response to the callback before
 * scheduling its own deletion.
 */
#include "PortalAnswer.h"

#include "portal_request.h"

#include <QAtomicInteger>

namespace lumeno {

PortalAnswer::PortalAnswer(const QDBusConnection &bus, const QString &token, Done done,
                           QObject *parent)
    : QObject(parent), m_bus(bus), m_done(std::move(done))
{
    // The portal names the Request after the caller's unique name without its ':' and with '_'
    // for '.', and the token.
    QString sender = m_bus.baseService().mid(1);
    // For example a base service ":1.42" gives "1_42", so the path ends in "/request/1_42/" and
    // the token.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listen(QStringLiteral("%1/request/%2/%3").arg(QLatin1String(kPortalPath), sender, token));
}

PortalAnswer::~PortalAnswer() = default;

void PortalAnswer::follow(const QDBusObjectPath &handle)
{
    // Replacing m_proxy destroys the old proxy and its connection, so only the followed path is
    // heard afterwards.
    if (m_proxy && handle.path() != m_proxy->path())
        listen(handle.path());
}

QString PortalAnswer::newToken()
{
    // One counter for every caller, increased atomically, so tokens never repeat in this process;
    // the first is "lumeno1".
    static QAtomicInteger<quint32> counter;
    return QStringLiteral("lumeno%1").arg(++counter);
}

void PortalAnswer::listen(const QString &path)
{
    m_proxy = std::make_unique<OrgFreedesktopPortalRequestInterface>(
        QString::fromLatin1(kPortalService), path, m_bus);
    connect(m_proxy.get(), &OrgFreedesktopPortalRequestInterface::Response, this,
            &PortalAnswer::onResponse);
}

void PortalAnswer::onResponse(uint response, const QVariantMap &results)
{
    if (!m_done)
        return;
    // Clearing m_done first makes any later Response a no-op; deleteLater only takes effect back
    // in the event loop, so running done afterwards still has a live object.
    const Done done = std::exchange(m_done, {});
    deleteLater();
    done(response, results);
}

} // namespace lumeno
