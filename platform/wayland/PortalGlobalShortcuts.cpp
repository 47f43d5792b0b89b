/*
 * Binds the one shortcut in two asynchronous steps, CreateSession and then BindShortcuts on the
 * session it made, each answered through a PortalAnswer that expectAnswer creates before the call
 * and watchCall ties to the call's reply. Every registration carries its own Ref, and each answer
 * or call error checks holds(ref), so the outcomes of a released or replaced registration are
 * dropped; only a session made for nothing is still closed. A failure releases the binding and
 * emits refused, and Activated for the held session and id emits pressed with the registered id.
 */
#include "PortalGlobalShortcuts.h"

#include "PortalAnswer.h"
#include "PortalHost.h"
#include "ShortcutTriggers.h"
#include "portal_global_shortcuts_proxy.h"

#include <QDBusMetaType>
#include <QDBusReply>

namespace lumeno {

namespace {

using Shortcuts = QList<QPair<QString, QVariantMap>>;

// Milliseconds each blocking probe may wait.
constexpr int kProbeTimeoutMs = 5000;

bool hasVersion(const QDBusConnection &bus, const QString &interface)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    // Only whether the property exists matters: an unknown service, interface or a time-out gives
    // an invalid reply, and the value itself is never looked at.
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, kProbeTimeoutMs);
    return reply.isValid();
}

QString refusal(uint response)
{
    // Response 1 is the user's refusal; 2 or any other non-zero code gets the general phrase.
    return response == 1 ? QStringLiteral("the shortcut was declined in the desktop's dialog")
                         : QStringLiteral("the desktop refused the shortcut");
}

} // namespace

bool PortalGlobalShortcuts::canBind(const QDBusConnection &bus)
{
    // The registry is probed only when GlobalShortcuts answered, so the worst case waits for two
    // time-outs.
    return hasVersion(bus, QStringLiteral("org.freedesktop.portal.GlobalShortcuts")) &&
           hasVersion(bus, QStringLiteral("org.freedesktop.host.portal.Registry"));
}

PortalGlobalShortcuts::PortalGlobalShortcuts(const QDBusConnection &bus, QObject *parent)
    : GlobalHotKey(parent), m_bus(bus),
      m_portal(std::make_unique<PortalGlobalShortcutsProxy>(
          QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath), m_bus))
{
    // Both types must be known to QtDBus before BindShortcuts can marshal its shortcut list or its
    // results can be demarshalled.
    qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
    qDBusRegisterMetaType<Shortcuts>();
    // Comes before CreateSession, the first other portal call this object makes on the connection.
    registerWithPortal(m_bus);
    connect(m_portal.get(), &PortalGlobalShortcutsProxy::Activated, this,
            &PortalGlobalShortcuts::onActivated);
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    release();
}

GlobalHotKey::Registration
PortalGlobalShortcuts::registerHotKey(quint32 keyCode, quint32 carbonModifiers, quint32 id)
{
    const auto trigger = ShortcutTriggers::portalTrigger(keyCode, carbonModifiers);
    // An unknown key leaves the registration held untouched.
    if (!trigger)
        return {std::nullopt, QStringLiteral("key code %1 names no known key").arg(keyCode)};
    // The previous session is closed and its pending answer orphaned before the new registration
    // starts.
    release();
    // Refs start at 1 and only grow, so an answer for an older registration never matches the new
    // one.
    const Ref ref = m_nextRef++;
    m_binding = Binding{ref, id, *trigger, {}};
    createSession();
    return {ref, {}};
}

void PortalGlobalShortcuts::unregisterHotKey(Ref ref)
{
    // A stale ref does nothing, so unregistering an already replaced registration keeps the
    // current one.
    if (holds(ref))
        release();
}

QDBusObjectPath PortalGlobalShortcuts::session() const
{
    return m_binding ? m_binding->session : QDBusObjectPath();
}

QString PortalGlobalShortcuts::expectAnswer(Answer answer)
{
    // Callers only ask while a binding is held; the ref captured here is checked again when the
    // answer comes.
    const Ref ref = m_binding->ref;
    const QString token = PortalAnswer::newToken();
    // Parented to this, so the answer is destroyed with this object and the handler never runs on
    // a dead one; m_request turns null once the answer deletes itself.
    m_request = new PortalAnswer(
        m_bus, token,
        [this, ref, answer](uint response, const QVariantMap &results) {
            (this->*answer)(ref, response, results);
        },
        this);
    return token;
}

// The call itself answers with the Request's handle, or fails at once.
void PortalGlobalShortcuts::watchCall(const QDBusPendingCall &call)
{
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, ref = m_binding->ref, request = m_request](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (!reply.isError()) {
                    if (request)
                        request->follow(reply.value());
                } else if (holds(ref)) {
                    fail(QStringLiteral("the desktop's shortcut portal failed: %1")
                             .arg(reply.error().message()));
                }
            });
}

void PortalGlobalShortcuts::createSession()
{
    const QString token = expectAnswer(&PortalGlobalShortcuts::onSessionCreated);
    watchCall(m_portal->CreateSession(
        {{QStringLiteral("handle_token"), token},
         {QStringLiteral("session_handle_token"), PortalAnswer::newToken()}}));
}

void PortalGlobalShortcuts::onSessionCreated(Ref ref, uint response, const QVariantMap &results)
{
    // Read before the check, since both branches need it; on a refusal the path may be empty.
    const QDBusObjectPath session(results.value(QStringLiteral("session_handle")).toString());
    if (!holds(ref)) {
        // Unregistered while the portal was making it.
        if (response == 0)
            closeSession(session);
        return;
    }
    if (response != 0)
        return fail(refusal(response));
    // Stored before binding, so BindShortcuts uses it and release closes it from now on.
    m_binding->session = session;
    bindShortcut();
}

void PortalGlobalShortcuts::bindShortcut()
{
    const QString token = expectAnswer(&PortalGlobalShortcuts::onBound);
    const Shortcuts shortcuts{
        {QString::fromLatin1(kShortcutId),
         {{QStringLiteral("description"), QStringLiteral("Capture Screenshot")},
          {QStringLiteral("preferred_trigger"), m_binding->trigger}}}};
    // An empty parent window: there is no window to put the desktop's dialog over.
    watchCall(m_portal->BindShortcuts(m_binding->session, shortcuts, QString(),
                                      {{QStringLiteral("handle_token"), token}}));
}

void PortalGlobalShortcuts::onBound(Ref ref, uint response, const QVariantMap &results)
{
    if (!holds(ref))
        return;
    if (response != 0)
        return fail(refusal(response));
    const auto bound =
        qdbus_cast<Shortcuts>(results.value(QStringLiteral("shortcuts")).value<QDBusArgument>());
    // Success needs the portal to list our id among the shortcuts it bound; a missing or empty
    // list counts as nothing bound.
    for (const auto &[id, properties] : bound)
        if (id == QLatin1String(kShortcutId))
            return;
    fail(QStringLiteral("the desktop bound no shortcut"));
}

void PortalGlobalShortcuts::fail(const QString &why)
{
    // The ref is saved before release resets the binding, and refused comes last, so a slot that
    // registers again starts from no binding.
    const Ref ref = m_binding->ref;
    release();
    emit refused(ref, why);
}

void PortalGlobalShortcuts::release()
{
    if (!m_binding)
        return;
    // A request under way still gets its answer: a session made for nothing is closed then.
    m_request = nullptr;
    // An empty path means the portal has not made the session yet.
    if (!m_binding->session.path().isEmpty())
        closeSession(m_binding->session);
    m_binding.reset();
}

void PortalGlobalShortcuts::closeSession(const QDBusObjectPath &session)
{
    // Not awaited; a failed Close is ignored.
    m_bus.asyncCall(QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), session.path(),
        QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
}

void PortalGlobalShortcuts::onActivated(const QDBusObjectPath &session, const QString &shortcut,
                                        qulonglong, const QVariantMap &)
{
    // The empty check keeps an Activated with an empty session path from matching a binding still
    // waiting for its session.
    if (m_binding && !m_binding->session.path().isEmpty() && session == m_binding->session &&
        shortcut == QLatin1String(kShortcutId))
        emit pressed(m_binding->id);
}

} // namespace lumeno
