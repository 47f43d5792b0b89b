#pragma once

#include "../GlobalHotKey.h"

namespace lumeno {

// A Wayland desktop with no shortcut service for programs (sway and the other wlroots
// desktops): the user binds `lumeno-ocr --capture` in the desktop's own settings. Every
// registration is refused with the reason, which says how.
class DesktopBindsHotKey : public GlobalHotKey
{
    Q_OBJECT

public:
    using GlobalHotKey::GlobalHotKey;

    Registration registerHotKey(quint32 keyCode, quint32 carbonModifiers, quint32 id) override;
    void unregisterHotKey(Ref ref) override;

    // The refusal: that this desktop binds shortcuts itself and how to bind the capture to the
    // shortcut, with sway's line for it.
    static QString howToBind(quint32 keyCode, quint32 carbonModifiers);
};

} // namespace lumeno
