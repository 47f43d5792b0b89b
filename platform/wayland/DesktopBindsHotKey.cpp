/*
 * Refuses every hot-key registration with directions for binding the capture command by hand, and
 * adds sway's bindsym line when ShortcutTriggers gives a sway spelling of the key.
 */
#include "DesktopBindsHotKey.h"

#include "ShortcutTriggers.h"

namespace lumeno {

GlobalHotKey::Registration DesktopBindsHotKey::registerHotKey(quint32 keyCode,
                                                              quint32 carbonModifiers, quint32)
{
    // No ref comes back, so the registration fails, and unregistering has nothing to undo.
    return {std::nullopt, howToBind(keyCode, carbonModifiers)};
}

void DesktopBindsHotKey::unregisterHotKey(Ref) {}

QString DesktopBindsHotKey::howToBind(quint32 keyCode, quint32 carbonModifiers)
{
    const auto sway = ShortcutTriggers::swayKeys(keyCode, carbonModifiers);
    // Without sway's spelling the advice names no key at all.
    if (!sway)
        return QStringLiteral("this desktop binds shortcuts itself: bind `lumeno-ocr --capture` "
                              "to a key in its keyboard settings");
    return QStringLiteral("this desktop binds shortcuts itself: bind `lumeno-ocr --capture` to "
                          "%1 in its keyboard settings (for sway: bindsym %2 exec lumeno-ocr "
                          "--capture)")
        .arg(displayName(keyCode, carbonModifiers), *sway);
}

} // namespace lumeno
