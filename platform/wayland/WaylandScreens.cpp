/*
 * Converts between the compositor's layout points and the per-screen native pixels described in
 * the header. withNativeOrigins scales each Qt screen's origin by the largest device pixel ratio.
 * layoutToNative finds the screen holding a rectangle's centre, or the nearest screen, and scales
 * the rectangle by that screen's own ratio, counting from the scaled origin.
 */
#include "WaylandScreens.h"

#include <algorithm>
#include <limits>

namespace lumeno::WaylandScreens {

namespace {

qreal largestRatio(const QList<DesktopScreen> &screens)
{
    // Starting at 1 means ratios below 1 never shrink origins, and an empty list gives 1.
    qreal largest = 1.0;
    for (const DesktopScreen &screen : screens)
        largest = std::max(largest, screen.devicePixelRatio);
    return largest;
}

QRectF layoutRect(const DesktopScreen &qtScreen)
{
    return QRectF(qtScreen.nativeOrigin, qtScreen.frame.size());
}

qreal squaredDistance(const QRectF &r, QPointF p)
{
    // Each axis contributes zero when the point lies within the rectangle's span on that axis.
    const qreal dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const qreal dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return dx * dx + dy * dy;
}

// The screen holding the point (min <= c < max, as the capture's geometry counts), else the
// nearest one.
const DesktopScreen &holder(QPointF p, const QList<DesktopScreen> &qtScreens)
{
    // qtScreens must not be empty; layoutToNative checks this before calling.
    const DesktopScreen *nearest = &qtScreens.first();
    qreal best = std::numeric_limits<qreal>::infinity();
    for (const DesktopScreen &screen : qtScreens) {
        const QRectF area = layoutRect(screen);
        if (p.x() >= area.left() && p.x() < area.right() && p.y() >= area.top() &&
            p.y() < area.bottom())
            return screen;
        if (const qreal d = squaredDistance(area, p); d < best) {
            best = d;
            nearest = &screen;
        }
    }
    return *nearest;
}

} // namespace

QList<DesktopScreen> withNativeOrigins(QList<DesktopScreen> qtScreens)
{
    const qreal largest = largestRatio(qtScreens);
    for (DesktopScreen &screen : qtScreens)
        screen.nativeOrigin *= largest;
    return qtScreens;
}

QRectF layoutToNative(const QRectF &layout, const QList<DesktopScreen> &qtScreens)
{
    if (qtScreens.isEmpty())
        return layout;
    const DesktopScreen &screen = holder(layout.center(), qtScreens);
    const qreal ratio = screen.devicePixelRatio;
    const QPointF origin = screen.nativeOrigin * largestRatio(qtScreens);
    // Screen at layout (1920,0) with ratio 2, largest ratio 2: a rect at (2020,100) of 300×200
    // becomes (3840,0) + (100,100)×2 = (4040,200), 600×400.
    return QRectF(origin + (layout.topLeft() - screen.nativeOrigin) * ratio, layout.size() * ratio);
}

} // namespace lumeno::WaylandScreens
