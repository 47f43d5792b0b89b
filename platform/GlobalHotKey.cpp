/*
 * Chooses the platform's shortcut service and holds two static helpers shared by every service:
 * one judging whether a key with its modifiers would take away ordinary typing, the other naming a
 * shortcut for printed lines.
 */
#include "GlobalHotKey.h"

#include "CarbonModifiers.h"
#include "NullGlobalHotKey.h"
#include "VirtualKeyCodes.h"
#include "wayland/WaylandGlobalHotKey.h"
#include "x11/X11GlobalHotKey.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QKeySequence>

namespace lumeno {

std::unique_ptr<GlobalHotKey> GlobalHotKey::create()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto x11 = X11GlobalHotKey::create())
            return x11;
    }
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return createWaylandGlobalHotKey(QDBusConnection::sessionBus(),
                                         qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    return std::make_unique<NullGlobalHotKey>();
}

bool GlobalHotKey::takesTyping(quint32 keyCode, quint32 carbonModifiers)
{
    // Any modifier other than Shift, alone or with Shift, leaves typing alone; Shift by itself
    // falls through to the key check.
    if (carbonModifiers & ~CarbonModifiers::shiftKey)
        return false;
    const auto key = VirtualKeyCodes::forCode(keyCode);
    // A code the key table does not know counts as typing.
    return !key || VirtualKeyCodes::editsText(*key);
}

QString GlobalHotKey::displayName(quint32 keyCode, quint32 carbonModifiers)
{
    const auto key = VirtualKeyCodes::forCode(keyCode);
    // A code the key table does not know prints by number, as in "key code 999".
    if (!key)
        return QStringLiteral("key code %1").arg(keyCode);
    return QKeySequence(
               QKeyCombination(qtModifiersFromCarbon(carbonModifiers), Qt::Key(key->qtKey)))
        .toString(QKeySequence::NativeText);
}

} // namespace lumeno
