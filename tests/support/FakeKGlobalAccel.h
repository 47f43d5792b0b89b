#pragma once

#include "BusServiceThread.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

namespace lumeno::test {

// KDE Plasma's shortcut service, org.kde.kglobalaccel, as far as a program that registers one
// action uses it: doRegister, getComponent, setShortcut (which gives every key asked for) and
// unregister, and the component's globalShortcutPressed. It presses the action the moment it
// has answered setShortcut, as a user quick on the key would: a client that listens only
// afterwards misses that press. It serves a bus of the test's own from a thread of its own, so
// that the code under test may wait for its answers.
class FakeKGlobalAccel : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KGlobalAccel")

public:
    explicit FakeKGlobalAccel(const QString &address);
    ~FakeKGlobalAccel() override;

    bool isServing() const;
    // The keys each setShortcut was given, in order.
    QList<QList<int>> keysSet() const;

public slots:
    void doRegister(const QStringList &actionId);
    QDBusObjectPath getComponent(const QString &componentUnique);
    QList<int> setShortcut(const QStringList &actionId, const QList<int> &keys, uint flags);
    bool unregister(const QString &componentUnique, const QString &shortcutUnique);

private:
    void serve(QDBusConnection &bus);

    BusServiceThread m_thread{this, QStringLiteral("fake-kglobalaccel-")};
    QObject *m_component = nullptr;
    mutable QMutex m_mutex;
    bool m_serving = false;
    QList<QList<int>> m_keysSet;
};

} // namespace lumeno::test
