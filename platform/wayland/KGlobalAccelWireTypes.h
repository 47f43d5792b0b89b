#pragma once

// The two KDE types that the interface descriptions of KDE's shortcut service name, declared
// as they travel on the bus, so that the proxies generated from those descriptions compile
// without KDE's libraries. The program calls none of the methods that carry them.

#include <QKeySequence>
#include <QList>
#include <QMetaType>
#include <QString>

// One entry of the service's shortcut listings: a(ssssssaiai).
struct KGlobalShortcutInfo
{
    QString contextUniqueName;
    QString contextFriendlyName;
    QString componentUniqueName;
    QString componentFriendlyName;
    QString uniqueName;
    QString friendlyName;
    QList<int> keys;
    QList<int> defaultKeys;
};
Q_DECLARE_METATYPE(KGlobalShortcutInfo)

namespace KGlobalAccel {
// How globalShortcutsByKey matches keys; travels as an int.
enum MatchType
{
    Equal,
    Shadows,
    Shadowed
};
} // namespace KGlobalAccel
Q_DECLARE_METATYPE(KGlobalAccel::MatchType)
