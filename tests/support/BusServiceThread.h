#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QThread>
#include <functional>

namespace lumeno::test {

// The thread a fake desktop service serves a bus of the test's own from, so that the code under
// test may block on its answers on the test's own thread. The service object is moved to it and
// connects under a name of its own; what it made goes before the thread ends.
class BusServiceThread
{
public:
    BusServiceThread(QObject *service, const QString &prefix)
        : m_service(service), m_name(prefix + QString::number(quintptr(service)))
    {
    }

    // Moves the service to the thread, connects there to the bus at `address` and runs `serve`
    // with that connection, waiting until it has.
    void start(const QString &address, const std::function<void(QDBusConnection &)> &serve)
    {
        m_thread.start();
        m_service->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_service,
            [this, address, serve] {
                QDBusConnection bus = QDBusConnection::connectToBus(address, m_name);
                serve(bus);
            },
            Qt::BlockingQueuedConnection);
    }

    // For the service's destructor: leaves the bus and deletes the service's children on the
    // thread, then ends it.
    void stop()
    {
        QMetaObject::invokeMethod(
            m_service,
            [this] {
                QDBusConnection::disconnectFromBus(m_name);
                qDeleteAll(m_service->children());
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    // The service's connection, for use on the thread.
    QDBusConnection connection() const { return QDBusConnection(m_name); }

private:
    QObject *m_service;
    QString m_name;
    QThread m_thread;
};

} // namespace lumeno::test
