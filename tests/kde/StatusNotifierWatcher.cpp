/*
 * Stands in for a tray's StatusNotifier watcher on a bus that has none. Construct it, then call
 * start() to export the object and take the well-known name before any tray icon looks for it. The
 * generated adaptor passes RegisterStatusNotifierItem calls here, and each accepted item is stored
 * in m_items as its bus name followed by its object path. A service watcher follows the owners of
 * those items, and serviceGone drops and announces every item whose owner has left the bus.
 */
#include "StatusNotifierWatcher.h"

#include "statusnotifierwatcher_adaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

namespace lumeno::test {

namespace {

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

} // namespace

StatusNotifierWatcher::StatusNotifierWatcher(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus),
      m_owners(new QDBusServiceWatcher(QString(), m_bus,
                                       QDBusServiceWatcher::WatchForUnregistration, this))
{
    // The adaptor is parented to this object and is deleted with it.
    new StatusNotifierWatcherAdaptor(this);
    connect(m_owners, &QDBusServiceWatcher::serviceUnregistered, this,
            &StatusNotifierWatcher::serviceGone);
}

StatusNotifierWatcher::~StatusNotifierWatcher()
{
    m_bus.unregisterObject(kPath);
    m_bus.unregisterService(kService);
}

QString StatusNotifierWatcher::start()
{
    if (!m_bus.registerObject(kPath, this))
        return QStringLiteral("cannot export %1: %2").arg(kPath, m_bus.lastError().message());
    if (!m_bus.registerService(kService))
        return QStringLiteral("cannot own %1: %2").arg(kService, m_bus.lastError().message());
    return {};
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString &service)
{
    // A path means the item lives on the caller's own connection. A call with "/Tray" from ":1.7"
    // gives ":1.7/Tray", while "org.kde.StatusNotifierItem-4242-1" gives that name plus
    // "/StatusNotifierItem".
    const bool isPath = service.startsWith(QLatin1Char('/'));
    const QString owner = isPath ? message().service() : service;
    const QString item = owner + (isPath ? service : kItemPath);
    // A second registration of the same item is ignored, so the item is neither stored nor
    // announced twice.
    if (m_items.contains(item))
        return;
    // The watch is added before the check, so an owner that leaves after the check still triggers
    // serviceGone.
    m_owners->addWatchedService(owner);
    // An item whose owner left before its call came is gone already.
    if (!m_bus.interface()->isServiceRegistered(owner).value()) {
        m_owners->removeWatchedService(owner);
        return;
    }
    m_items << item;
    emit StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString &)
{
    // This object is the one host; a second has nothing to add.
}

QString StatusNotifierWatcher::serviceOf(const QString &item)
{
    // Bus names contain no '/', so the first slash marks where the path begins.
    return item.left(item.indexOf(QLatin1Char('/')));
}

QString StatusNotifierWatcher::pathOf(const QString &item)
{
    return item.mid(item.indexOf(QLatin1Char('/')));
}

void StatusNotifierWatcher::serviceGone(const QString &service)
{
    m_owners->removeWatchedService(service);
    // Walks backwards so that takeAt() does not shift entries that have not yet been visited.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i)
        if (serviceOf(m_items[i]) == service)
            emit StatusNotifierItemUnregistered(m_items.takeAt(i));
}

} // namespace lumeno::test
