/*
 * Serves the shortcut service on the connection its BusServiceThread hands to serve, which exports
 * this object's slots at /kglobalaccel. doRegister creates one component object and getComponent
 * names the same path. setShortcut records the keys, replies by itself and then presses from that
 * component. m_mutex guards what the test's thread reads while the bus thread writes it.
 */
#include "FakeKGlobalAccel.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutexLocker>

namespace lumeno::test {

namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");

// The service's name for a component's object: its unique name, other characters than letters
// and digits as '_'.
QString componentPath(const QString &componentUnique)
{
    // Example: "my-app.tool" gives "/component/my_app_tool"; doRegister and getComponent both use
    // this, so their paths agree.
    QString element = componentUnique;
    for (QChar &c : element)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return QStringLiteral("/component/") + element;
}

// One component's object, which only tells of presses.
class ComponentAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kglobalaccel.Component")

public:
    explicit ComponentAdaptor(QObject *component) : QDBusAbstractAdaptor(component) {}

signals:
    void globalShortcutPressed(const QString &componentUnique, const QString &actionUnique,
                               qlonglong timestamp);
};

} // namespace

FakeKGlobalAccel::FakeKGlobalAccel(const QString &address)
{
    m_thread.start(address, [this](QDBusConnection &bus) { serve(bus); });
}

FakeKGlobalAccel::~FakeKGlobalAccel()
{
    m_thread.stop();
}

void FakeKGlobalAccel::serve(QDBusConnection &bus)
{
    // The chain stops at the first failure, so an unconnected bus registers nothing and m_serving
    // stays false.
    const bool serving = bus.isConnected() &&
                         bus.registerObject(QStringLiteral("/kglobalaccel"), this,
                                            QDBusConnection::ExportAllSlots) &&
                         bus.registerService(kService);
    const QMutexLocker lock(&m_mutex);
    m_serving = serving;
}

bool FakeKGlobalAccel::isServing() const
{
    const QMutexLocker lock(&m_mutex);
    return m_serving;
}

QList<QList<int>> FakeKGlobalAccel::keysSet() const
{
    const QMutexLocker lock(&m_mutex);
    return m_keysSet;
}

void FakeKGlobalAccel::doRegister(const QStringList &actionId)
{
    // Only the first call with a non-empty id makes the component, a child of this, named after
    // the id's first element.
    if (m_component || actionId.isEmpty())
        return;
    m_component = new QObject(this);
    new ComponentAdaptor(m_component);
    connection().registerObject(componentPath(actionId.first()), m_component);
}

QDBusObjectPath FakeKGlobalAccel::getComponent(const QString &componentUnique)
{
    return QDBusObjectPath(componentPath(componentUnique));
}

QList<int> FakeKGlobalAccel::setShortcut(const QStringList &actionId, const QList<int> &keys, uint)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_keysSet.append(keys);
    }
    // The answer goes first, the press right behind it.
    setDelayedReply(true);
    connection().send(message().createReply(QVariant::fromValue(keys)));
    // No press before doRegister or for an id of fewer than two elements; the timestamp is always
    // 0.
    if (m_component && actionId.size() >= 2)
        emit m_component->findChild<ComponentAdaptor *>()->globalShortcutPressed(actionId[0],
                                                                                 actionId[1], 0);
    return {};
}

bool FakeKGlobalAccel::unregister(const QString &, const QString &)
{
    // Always true; the component stays registered.
    return true;
}

} // namespace lumeno::test

#include "FakeKGlobalAccel.moc"
