#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>

namespace lumeno::test {

// A D-Bus session bus of the test's own (dbus-daemon with the session bus's rules), for as long
// as this lives, so that a test's fake desktop services meet only the code under test. It starts
// no service by itself.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Empty when the daemon did not start.
    const QString &address() const { return m_address; }
    // A new connection of this name to the bus; disconnected again when this goes.
    QDBusConnection connect(const QString &name);

private:
    QTemporaryFile m_config;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

} // namespace lumeno::test
