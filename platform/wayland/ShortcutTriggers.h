#pragma once

#include <QKeyCombination>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace lumeno::ShortcutTriggers {

// A stored shortcut (virtual key code and Carbon mask, see GlobalHotKey.h) as each desktop
// service names it. Each gives nothing for a key code that names no key in VirtualKeyCodes.

// Qt's key combination, as KDE's shortcut service stores keys (Ctrl+Shift+E is 0x06000045).
// Keypad keys carry Qt::KeypadModifier, as Qt's key events for them do.
std::optional<QKeyCombination> qtKeyCombination(quint32 keyCode, quint32 carbonModifiers);

// The trigger text of the XDG shortcuts specification that the GlobalShortcuts portal takes as
// a preferred trigger: upper-case modifier names, then the key's xkb keysym name, joined by
// "+" ("CTRL+SHIFT+e", "LOGO+F5", "KP_Add").
std::optional<QString> portalTrigger(quint32 keyCode, quint32 carbonModifiers);

// The key combination as sway's bindsym writes it ("Ctrl+Shift+e", "Mod4+Alt+F5").
std::optional<QString> swayKeys(quint32 keyCode, quint32 carbonModifiers);

} // namespace lumeno::ShortcutTriggers
