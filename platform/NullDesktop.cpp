/*
 * Implements the desktop with only what QtScreens gives: its screens, mouse position and grabs,
 * plus an empty window list with a reason.
 */
#include "NullDesktop.h"

namespace lumeno {

NullDesktop::NullDesktop(QObject *parent) : Desktop(parent)
{
    // Each change QtScreens reports becomes a screen-parameters change carrying an empty value.
    connect(&m_screens, &QtScreens::screensChanged, this,
            [this] { emit screenParametersChanged({}); });
}

QList<DesktopScreen> NullDesktop::screens() const
{
    return QtScreens::screens();
}

std::optional<QPointF> NullDesktop::mouseLocation() const
{
    return QtScreens::mouseLocation();
}

WindowList NullDesktop::windowList() const
{
    return {{}, QStringLiteral("no window pick here")};
}

std::optional<QImage> NullDesktop::grabScreen(const DesktopScreen &screen) const
{
    return QtScreens::grabScreen(screen);
}

} // namespace lumeno
