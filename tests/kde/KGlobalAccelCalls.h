#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QList>
#include <QStringList>

namespace lumeno::test {

// What the tests ask of KDE's shortcut service, org.kde.kglobalaccel, as the desktop's shortcut
// settings would. Keys are Qt key combinations (Ctrl+Shift+E is 0x06000045).

inline QDBusMessage kglobalaccel(const QString &method, const QVariantList &arguments,
                                 const QString &path = QStringLiteral("/kglobalaccel"),
                                 const QString &interface = QStringLiteral("org.kde.KGlobalAccel"))
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), path,
                                                       interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// The keys the service holds for the program's capture.
inline QList<int> programKeys()
{
    const QStringList action{"lumeno-ocr", "Capture Screenshot", "", ""};
    const QDBusReply<QList<int>> reply = kglobalaccel(QStringLiteral("shortcut"), {action});
    return reply.isValid() ? reply.value() : QList<int>{};
}

// The component and action that hold the key, none when it is free.
inline QStringList actionHolding(int key)
{
    const QDBusReply<QStringList> reply = kglobalaccel(QStringLiteral("action"), {key});
    return reply.isValid() ? reply.value() : QStringList{};
}

// The desktop's press of the program's shortcut, as when its key is typed.
inline void pressProgramShortcut()
{
    kglobalaccel(QStringLiteral("invokeShortcut"), {QStringLiteral("Capture Screenshot")},
                 QStringLiteral("/component/lumeno_ocr"),
                 QStringLiteral("org.kde.kglobalaccel.Component"));
}

} // namespace lumeno::test
