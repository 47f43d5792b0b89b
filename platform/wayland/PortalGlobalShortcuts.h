#pragma once

#include "../GlobalHotKey.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

class PortalGlobalShortcutsProxy;

namespace lumeno {

class PortalAnswer;

// The global shortcut through the GlobalShortcuts portal: one session holding one shortcut,
// "capture-screenshot", with the registered shortcut as its preferred trigger. A portal binds
// the shortcuts of a session only once, so each registration opens a session of its own and
// unregistering closes it: a registration after a change replaces the one before.
class PortalGlobalShortcuts : public GlobalHotKey
{
    Q_OBJECT

public:
    static constexpr const char *kShortcutId = "capture-screenshot";

    // Whether the portal on this bus can bind shortcuts for a program the desktop started
    // outside a sandbox: it offers GlobalShortcuts and registers such programs by their app id
    // (org.freedesktop.host.portal.Registry, portal 1.19 and later). Waits for the bus's answer,
    // at most a few seconds.
    static bool canBind(const QDBusConnection &bus);

    explicit PortalGlobalShortcuts(const QDBusConnection &bus, QObject *parent = nullptr);
    ~PortalGlobalShortcuts() override;

    // Gives the handle at once; the portal answers later, and a refusal then comes as
    // refused(). The desktop may ask the user first.
    Registration registerHotKey(quint32 keyCode, quint32 carbonModifiers, quint32 id) override;
    void unregisterHotKey(Ref ref) override;

    // The session of the registration held, once the portal has made it; empty otherwise.
    QDBusObjectPath session() const;

private:
    struct Binding
    {
        Ref ref;
        quint32 id;
        QString trigger;
        QDBusObjectPath session;
    };

    using Answer = void (PortalGlobalShortcuts::*)(Ref, uint, const QVariantMap &);

    // A Request awaiting the portal's answer for the registration held; gives its token.
    QString expectAnswer(Answer answer);
    void watchCall(const QDBusPendingCall &call);
    void createSession();
    void onSessionCreated(Ref ref, uint response, const QVariantMap &results);
    void bindShortcut();
    void onBound(Ref ref, uint response, const QVariantMap &results);
    void fail(const QString &why);
    void release();
    void closeSession(const QDBusObjectPath &session);
    bool holds(Ref ref) const { return m_binding && m_binding->ref == ref; }
    void onActivated(const QDBusObjectPath &session, const QString &shortcut, qulonglong,
                     const QVariantMap &);

    QDBusConnection m_bus;
    std::unique_ptr<PortalGlobalShortcutsProxy> m_portal;
    std::optional<Binding> m_binding;
    QPointer<PortalAnswer> m_request;
    Ref m_nextRef = 1;
};

} // namespace lumeno
