#pragma once

#include "BusServiceThread.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace lumeno::test {

using PortalShortcuts = QList<QPair<QString, QVariantMap>>;

// A portal's Request object: answers once with Response, unless closed first.
class FakePortalRequest : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    void Close() { deleteLater(); }

signals:
    void Response(uint response, const QVariantMap &results);
};

// A portal's Session object; Close tells its portal.
class FakePortalSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint version READ version)

public:
    using QObject::QObject;
    uint version() const { return 1; }

public slots:
    void Close() { emit closing(); }

signals:
    void Closed(const QVariantMap &details);
    void closing();
};

// The GlobalShortcuts portal as its interface description documents it (the adaptor is
// generated from xdg-desktop-portal's XML), answering on Request objects and keeping Session
// objects, with the host registry of portal 1.19 and later. It serves a bus of the test's own
// from a thread of its own, so that the code under test may wait for its answers; the test
// reads what it was asked from any thread.
class FakeGlobalShortcutsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(uint version READ version)

public:
    struct Options
    {
        // Portal 1.16 has no host registry: programs outside a sandbox get no app id.
        bool hostRegistry = true;
        // The Response code of every BindShortcuts: 0 bound, 1 declined by the user, 2 failed.
        uint bindResponse = 0;
    };

    struct Binding
    {
        QString session;
        // The app id the caller registered beforehand, empty when none.
        QString appId;
        PortalShortcuts shortcuts;
    };

    // Connects to the bus at `address` as org.freedesktop.portal.Desktop; isServing() says
    // whether that worked.
    FakeGlobalShortcutsPortal(const QString &address, Options options);
    explicit FakeGlobalShortcutsPortal(const QString &address);
    ~FakeGlobalShortcutsPortal() override;

    bool isServing() const;
    // Sessions in the order they were created, and those of them not closed since.
    QStringList sessions() const;
    QStringList openSessions() const;
    std::vector<Binding> bindings() const;
    // The desktop's press of a bound shortcut.
    void activate(const QString &session, const QString &shortcutId);

    uint version() const { return 1; }

public slots:
    // org.freedesktop.portal.GlobalShortcuts, through its generated adaptor.
    QDBusObjectPath CreateSession(const QVariantMap &options);
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session, const PortalShortcuts &shortcuts,
                                  const QString &parentWindow, const QVariantMap &options);
    QDBusObjectPath ListShortcuts(const QDBusObjectPath &session, const QVariantMap &options);
    // org.freedesktop.portal.Session.Close, for the session at the called path.
    void closeSession(const QString &path);

signals:
    void Activated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong timestamp,
                   const QVariantMap &options);
    void Deactivated(const QDBusObjectPath &session, const QString &shortcutId,
                     qulonglong timestamp, const QVariantMap &options);
    void ShortcutsChanged(const QDBusObjectPath &session, const PortalShortcuts &shortcuts);

private:
    void serve(QDBusConnection &bus);
    // The Request object of one call, answered once the call has returned.
    QDBusObjectPath answerLater(const QVariantMap &options, uint response, QVariantMap results);
    QString caller() const;
    // The host registry's Register, while the caller's D-Bus context is at hand.
    void registerApp(const QString &appId);

    Options m_options;
    BusServiceThread m_thread{this, QStringLiteral("fake-portal-")};
    mutable QMutex m_mutex;
    bool m_serving = false;
    QStringList m_sessions;
    QStringList m_openSessions;
    QMap<QString, QString> m_sessionOwners;
    QMap<QString, QString> m_appIds;
    std::vector<Binding> m_bindings;
};

} // namespace lumeno::test
