#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace lumeno {

// The one system-wide shortcut service of the program. Key codes are the virtual key codes the
// settings store (14 is E, see VirtualKeyCodes.h); modifiers are the Carbon masks that the
// hot-key text maps to (see CarbonModifiers.h).
class GlobalHotKey : public QObject
{
    Q_OBJECT

public:
    // Opaque handle of one registration; never 0.
    using Ref = quintptr;

    struct Registration
    {
        std::optional<Ref> ref; // set when the shortcut is registered
        QString why;            // the reason when it is not
    };

    using QObject::QObject;

    // A desktop that answers later (the GlobalShortcuts portal) gives the handle at once and
    // reports a refusal afterwards through refused(); the others answer here. Main thread only.
    virtual Registration registerHotKey(quint32 keyCode, quint32 carbonModifiers, quint32 id) = 0;
    // Unknown or already released handles are ignored.
    virtual void unregisterHotKey(Ref ref) = 0;

    // On xcb with a display, the X11 service; on Wayland, the desktop's own (see
    // wayland/WaylandGlobalHotKey.h); otherwise one that refuses every shortcut, so the program
    // still runs (offscreen tests).
    static std::unique_ptr<GlobalHotKey> create();

    // Whether a shortcut would take a key away from the user's typing in every program: a key
    // that types or deletes text, or one the key table does not know, with no modifier held but
    // Shift (which only changes the character typed). No service registers such a shortcut.
    static bool takesTyping(quint32 keyCode, quint32 carbonModifiers);

    // The shortcut as Qt's native text names keys (Ctrl+Shift+E), for the program's own lines; a
    // key code that names no key is given by its number.
    static QString displayName(quint32 keyCode, quint32 carbonModifiers);

signals:
    // A registered shortcut was pressed; id is the one given at registration.
    void pressed(quint32 id);
    // The desktop refused, after all, a registration whose handle was already given; the handle
    // is released (unregistering it does nothing) and why is a phrase for one printed line.
    void refused(GlobalHotKey::Ref ref, const QString &why);
};

} // namespace lumeno
