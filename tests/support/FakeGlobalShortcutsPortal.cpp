/*
 * Fakes the GlobalShortcuts portal on a bus the test owns, served from a thread of its own. The
 * constructor registers D-Bus types and attaches adaptors before starting that thread, because
 * serve exports the object together with its adaptors there. CreateSession and BindShortcuts
 * record what each caller asked under m_mutex, so the test can read sessions and bindings from its
 * own thread. Every method call returns a Request path whose Response is emitted on a later turn
 * of the service thread's event loop. The caller's unique bus name is taken from the D-Bus context
 * and keys both session ownership and app ids.
 */
#include "FakeGlobalShortcutsPortal.h"

#include "FakeHostRegistry.h"
#include "fake_portal_global_shortcuts_adaptor.h"
#include "fake_portal_request_adaptor.h"
#include "fake_portal_session_adaptor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QMutexLocker>
#include <QTimer>

namespace lumeno::test {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal's rule for a caller's object paths: its unique name without ':', '_' for '.'.
QString pathElement(const QString &uniqueName)
{
    // Example: ":1.42" becomes "1_42".
    return uniqueName.mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

} // namespace

FakeGlobalShortcutsPortal::FakeGlobalShortcutsPortal(const QString &address, Options options)
    : m_options(options)
{
    // These types must be known to QtDBus before the adaptors marshal shortcut lists.
    qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
    qDBusRegisterMetaType<PortalShortcuts>();
    new GlobalShortcutsAdaptor(this);
    if (m_options.hostRegistry)
        new FakeHostRegistry(this, [this](const QString &appId) { registerApp(appId); });
    m_thread.start(address, [this](QDBusConnection &bus) { serve(bus); });
}

FakeGlobalShortcutsPortal::FakeGlobalShortcutsPortal(const QString &address)
    : FakeGlobalShortcutsPortal(address, Options{})
{
}

FakeGlobalShortcutsPortal::~FakeGlobalShortcutsPortal()
{
    m_thread.stop();
}

void FakeGlobalShortcutsPortal::serve(QDBusConnection &bus)
{
    // Short-circuits, so an unconnected bus registers nothing and isServing stays false if any
    // step fails. The lock is needed because this runs on the service thread while the test reads
    // the flag from its own thread.
    const bool serving = bus.isConnected() &&
                         bus.registerObject(kPath, this, QDBusConnection::ExportAdaptors) &&
                         bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    const QMutexLocker lock(&m_mutex);
    m_serving = serving;
}

bool FakeGlobalShortcutsPortal::isServing() const
{
    const QMutexLocker lock(&m_mutex);
    return m_serving;
}

QStringList FakeGlobalShortcutsPortal::sessions() const
{
    const QMutexLocker lock(&m_mutex);
    return m_sessions;
}

QStringList FakeGlobalShortcutsPortal::openSessions() const
{
    const QMutexLocker lock(&m_mutex);
    return m_openSessions;
}

std::vector<FakeGlobalShortcutsPortal::Binding> FakeGlobalShortcutsPortal::bindings() const
{
    const QMutexLocker lock(&m_mutex);
    return m_bindings;
}

void FakeGlobalShortcutsPortal::activate(const QString &session, const QString &shortcutId)
{
    // Queued to the object's thread when called from elsewhere, so the signal goes out on the
    // thread that owns the bus connection.
    QMetaObject::invokeMethod(this, [this, session, shortcutId] {
        emit Activated(QDBusObjectPath(session), shortcutId, 0, {});
    });
}

QString FakeGlobalShortcutsPortal::caller() const
{
    // Empty outside a D-Bus call, such as when the test thread calls in.
    return calledFromDBus() ? message().service() : QString();
}

QDBusObjectPath FakeGlobalShortcutsPortal::CreateSession(const QVariantMap &options)
{
    // Example: caller ":1.42" with token "s1" gives
    // "/org/freedesktop/portal/desktop/session/1_42/s1".
    const QString session =
        QStringLiteral("%1/session/%2/%3")
            .arg(kPath, pathElement(caller()),
                 options.value(QStringLiteral("session_handle_token")).toString());
    auto *object = new FakePortalSession(this);
    new SessionAdaptor(object);
    // Close unregisters the path and drops it from the open list. The object is deleted later
    // because the signal comes from inside its own slot.
    connect(object, &FakePortalSession::closing, this, [this, object, session] {
        closeSession(session);
        object->deleteLater();
    });
    m_thread.connection().registerObject(session, object, QDBusConnection::ExportAdaptors);
    {
        const QMutexLocker lock(&m_mutex);
        m_sessions << session;
        m_openSessions << session;
        m_sessionOwners.insert(session, caller());
    }
    return answerLater(options, 0, {{QStringLiteral("session_handle"), session}});
}

QDBusObjectPath FakeGlobalShortcutsPortal::BindShortcuts(const QDBusObjectPath &session,
                                                         const PortalShortcuts &shortcuts,
                                                         const QString &,
                                                         const QVariantMap &options)
{
    {
        const QMutexLocker lock(&m_mutex);
        // Only the caller that created a session may bind on it. Others get AccessDenied, and the
        // empty path is never sent as the reply. An accepted binding is recorded whatever
        // bindResponse says.
        if (m_sessionOwners.value(session.path()) != caller()) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not the caller's session"));
            return {};
        }
        // The app id is empty when the caller never registered one.
        m_bindings.push_back({session.path(), m_appIds.value(caller()), shortcuts});
    }
    PortalShortcuts bound;
    // The answer echoes each id with its description, and gives its preferred trigger as the
    // trigger description.
    for (const auto &[id, properties] : shortcuts)
        bound.append(
            {id,
             {{QStringLiteral("description"), properties.value("description")},
              {QStringLiteral("trigger_description"), properties.value("preferred_trigger")}}});
    return answerLater(options, m_options.bindResponse,
                       {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
}

QDBusObjectPath FakeGlobalShortcutsPortal::ListShortcuts(const QDBusObjectPath &,
                                                         const QVariantMap &options)
{
    // Always answers with code 2 and no results.
    return answerLater(options, 2, {});
}

void FakeGlobalShortcutsPortal::registerApp(const QString &appId)
{
    const QMutexLocker lock(&m_mutex);
    m_appIds.insert(caller(), appId);
}

void FakeGlobalShortcutsPortal::closeSession(const QString &path)
{
    // Runs on the service thread, from the session's closing signal, where the connection's
    // objects live.
    m_thread.connection().unregisterObject(path);
    const QMutexLocker lock(&m_mutex);
    m_openSessions.removeAll(path);
}

QDBusObjectPath FakeGlobalShortcutsPortal::answerLater(const QVariantMap &options, uint response,
                                                       QVariantMap results)
{
    // Follows the session path's pattern, under "request" and with the call's handle_token.
    const QString path = QStringLiteral("%1/request/%2/%3")
                             .arg(kPath, pathElement(caller()),
                                  options.value(QStringLiteral("handle_token")).toString());
    auto *request = new FakePortalRequest(this);
    new RequestAdaptor(request);
    m_thread.connection().registerObject(path, request, QDBusConnection::ExportAdaptors);
    // After the call's own reply, as a portal that has to ask the desktop answers. The object
    // stays: the bus finds the path of a signal's sender when it sends it, later.
    QTimer::singleShot(0, request,
                       [request, response, results] { emit request->Response(response, results); });
    return QDBusObjectPath(path);
}

} // namespace lumeno::test
