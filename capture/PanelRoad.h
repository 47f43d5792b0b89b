#pragma once

#include <QGuiApplication>

namespace lumeno {

// How capture panels are put on screen. X11 (and every platform that is not Wayland, such as the
// tests' offscreen one): windows that bypass the window manager and grab the keyboard. Wayland:
// ordinary full-screen windows, one per output, which the compositor gives the focus and so the
// keyboard; no program may place, stack or grab there.
enum class PanelRoad
{
    x11,
    wayland,
};

inline PanelRoad panelRoadOfPlatform()
{
    return QGuiApplication::platformName() == QLatin1String("wayland") ? PanelRoad::wayland
                                                                       : PanelRoad::x11;
}

} // namespace lumeno
