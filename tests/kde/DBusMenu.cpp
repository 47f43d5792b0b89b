/*
 * Reads and works a tray item's exported menu over D-Bus, as a tray host would. ofItem first reads
 * the item's Menu property to learn the menu's object path. entries() then asks GetLayout for the
 * whole tree and flattens it depth-first into id and label pairs; labels() and idOf() each fetch
 * it again rather than keeping a copy. click() sends a "clicked" Event. Failures are kept in
 * m_error instead of being thrown.
 */
#include "DBusMenu.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QVariantMap>

namespace lumeno::test {

namespace {

const QString kInterface = QStringLiteral("com.canonical.dbusmenu");

// Mnemonic marks taken out: "_" before a letter goes, "__" stands for one underscore.
QString plainLabel(const QString &label)
{
    QString plain;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == QLatin1Char('_') && i + 1 < label.size())
            ++i;
        plain += label[i];
    }
    return plain;
}

// One node of GetLayout's tree, (ia{sv}av): its id, its properties and its children, each a
// node wrapped in a variant. The root (id 0) has no label of its own.
void readNode(const QDBusArgument &node, QList<DBusMenu::Entry> &entries)
{
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    if (id != 0)
        entries.append({id, plainLabel(properties.value(QStringLiteral("label")).toString())});
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        readNode(child.variant().value<QDBusArgument>(), entries);
    }
    node.endArray();
    node.endStructure();
}

} // namespace

DBusMenu DBusMenu::ofItem(const QDBusConnection &bus, const QString &service,
                          const QString &itemPath)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
    const QDBusMessage reply = bus.call(get);
    // An error reply carries no arguments, so this gives an empty path; the result is still built,
    // and the error is chosen below.
    const QVariant menu = reply.arguments().value(0).value<QDBusVariant>().variant();
    DBusMenu result(bus, service, menu.value<QDBusObjectPath>().path());
    // A D-Bus error is reported ahead of an empty path, so its message is the one kept.
    if (reply.type() == QDBusMessage::ErrorMessage)
        result.m_error = QStringLiteral("the item's Menu: ") + reply.errorMessage();
    else if (result.m_path.isEmpty())
        result.m_error = QStringLiteral("the item names no menu");
    return result;
}

DBusMenu::DBusMenu(const QDBusConnection &bus, const QString &service, const QString &path)
    : m_bus(bus), m_service(service), m_path(path)
{
}

std::optional<QList<DBusMenu::Entry>> DBusMenu::entries()
{
    // A menu without a path, as ofItem returns on failure, makes no call and keeps the error
    // already set.
    if (m_path.isEmpty())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, m_path, kInterface, QStringLiteral("GetLayout"));
    // The whole tree (depth -1) with only the labels.
    call.setArguments({0, -1, QStringList{QStringLiteral("label")}});
    const QDBusMessage reply = m_bus.call(call);
    // The reply holds the layout's revision and then the root node, so the tree is the second
    // argument.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        m_error = QStringLiteral("GetLayout: ") + reply.errorMessage();
        return std::nullopt;
    }
    QList<Entry> found;
    readNode(reply.arguments()[1].value<QDBusArgument>(), found);
    return found;
}

QStringList DBusMenu::labels()
{
    QStringList labels;
    if (const auto found = entries())
        for (const Entry &entry : *found)
            labels << entry.label;
    return labels;
}

std::optional<int> DBusMenu::idOf(const QString &label)
{
    if (const auto found = entries())
        for (const Entry &entry : *found)
            if (entry.label == label)
                return entry.id;
    return std::nullopt;
}

bool DBusMenu::click(int id)
{
    QDBusMessage event =
        QDBusMessage::createMethodCall(m_service, m_path, kInterface, QStringLiteral("Event"));
    // A click carries no data of its own.
    event.setArguments({id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)),
                        uint(QDateTime::currentSecsSinceEpoch())});
    const QDBusMessage reply = m_bus.call(event);
    if (reply.type() == QDBusMessage::ErrorMessage)
        m_error = QStringLiteral("Event: ") + reply.errorMessage();
    // True only for a normal reply; an error's message is kept in m_error.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace lumeno::test
