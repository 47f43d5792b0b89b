#pragma once

#include "Desktop.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumeno::test {

// The offscreen platform's screens that tests/unit/test_capture_screens.json describes, as the
// capture sees them.

inline QScreen *qtScreen(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// Global points (origin bottom-left of the primary screen, y up).
inline DesktopScreen primaryScreen()
{
    return {qtScreen("primary"), QRectF(0, 0, 800, 600), 1, {0, 0}};
}

inline DesktopScreen leftScreen()
{
    return {qtScreen("left"), QRectF(-640, 20, 640, 480), 2, {-640, 100}};
}

} // namespace lumeno::test
