#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

class QDBusServiceWatcher;

namespace lumeno::test {

// The tray of a Plasma shell, for a desktop that has none (headless KWin): the StatusNotifier
// watcher, org.kde.StatusNotifierWatcher, which tray icons register with, and which itself says a
// host shows them. Qt's tray icon looks for it once, when the program makes its first tray icon,
// and shows none on Wayland without it, so it must be on the bus before the program starts.
// Items are named as Plasma's watcher names them: the item's bus name followed by its object
// path ("org.kde.StatusNotifierItem-4242-1/StatusNotifierItem"). Main thread only.
class StatusNotifierWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit StatusNotifierWatcher(const QDBusConnection &bus, QObject *parent = nullptr);
    ~StatusNotifierWatcher() override;

    // Takes the watcher's name and object; an empty string when done, else why not.
    QString start();

    QStringList registeredStatusNotifierItems() const { return m_items; }
    // Always: this object is the host as well.
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // The bus interface, called by the adaptor generated from KDE's description. service is a
    // bus name, whose item is at /StatusNotifierItem, or an object path on the caller's own
    // connection.
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

    // An item's bus name and object path.
    static QString serviceOf(const QString &item);
    static QString pathOf(const QString &item);

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    void serviceGone(const QString &service);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_owners;
    QStringList m_items;
};

} // namespace lumeno::test
