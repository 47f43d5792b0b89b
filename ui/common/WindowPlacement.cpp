/*
 * Decides from the platform plugin's name whether the desktop places windows and, where it does
 * not, centres a window on a screen's available area.
 */
#include "WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace lumeno {

bool desktopPlacesWindows()
{
    // "wayland", or one of its variants such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void centreOnScreenUnderMouse(QWidget *window)
{
    if (desktopPlacesWindows())
        return;
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Only the position changes: the window keeps its size and its centre is moved.
    QRect frame = window->geometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace lumeno
