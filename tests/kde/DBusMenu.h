#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumeno::test {

// A menu another program exports with the com.canonical.dbusmenu protocol, as a tray host reads
// and works it: the StatusNotifierItem's "Menu" property names the object. Labels are the
// protocol's, where an underscore marks the mnemonic ("_Quit") and "__" is a plain one.
class DBusMenu
{
public:
    // The menu of the StatusNotifierItem at this bus name and path; an empty menu when the item
    // names none, whose error() says why.
    static DBusMenu ofItem(const QDBusConnection &bus, const QString &service,
                           const QString &itemPath);
    DBusMenu(const QDBusConnection &bus, const QString &service, const QString &path);

    // The labels of every entry, submenus' entries after their own, in the menu's order; empty
    // when the layout cannot be read.
    QStringList labels();
    // The entry with this label, mnemonic marks ignored; nothing when there is none.
    std::optional<int> idOf(const QString &label);
    // As a click on the entry in the host's copy of the menu; false when the call failed.
    bool click(int id);

    const QString &error() const { return m_error; }
    const QString &path() const { return m_path; }

    struct Entry
    {
        int id;
        QString label;
    };

private:
    std::optional<QList<Entry>> entries();

    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_error;
};

} // namespace lumeno::test
