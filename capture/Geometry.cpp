/*
 * Implements rectangle arithmetic and the conversions between the capture's coordinate spaces.
 * Rect's min and max accessors fold negative sizes, so the predicates work on the standardized
 * rectangle. The native to window-server conversion first picks a screen by the rectangle's
 * centre, then rescales by that screen's ratio. The panel, widget and image conversions flip y and
 * scale to device pixels, rounding outward or inward with a small tolerance.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumeno {

double Rect::minX() const
{
    // With a negative width, x is the right edge: x 10 and width -4 give minX 6.
    return std::min(x, x + width);
}

double Rect::minY() const
{
    return std::min(y, y + height);
}

double Rect::maxX() const
{
    return std::max(x, x + width);
}

double Rect::maxY() const
{
    return std::max(y, y + height);
}

Rect Rect::standardized() const
{
    return {minX(), minY(), std::abs(width), std::abs(height)};
}

bool Rect::contains(Point p) const
{
    // Half-open, so a point on the shared edge of two adjacent screens, such as x 100 between
    // [0,100) and [100,200), belongs only to the second.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect &other) const
{
    // Closed on every side, so a rectangle equal to this one counts as contained.
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

Rect Rect::intersected(const Rect &other) const
{
    const double left = std::max(minX(), other.minX());
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::max(minY(), other.minY());
    const double top = std::min(maxY(), other.maxY());
    // Edges that only touch (right == left) count as no overlap and also give the zero rectangle.
    if (right <= left || top <= bottom)
        return {};
    return {left, bottom, right - left, top - bottom};
}

Rect Rect::insetBy(double d) const
{
    const Rect s = standardized();
    // A negative result size is kept: insetting a 4-wide rectangle by 3 gives width -2.
    return {s.x + d, s.y + d, s.width - 2 * d, s.height - 2 * d};
}

std::array<Point, 8> handlePoints(const Rect &r)
{
    // Uses x, y and the sizes as given, not standardized, so a negative size mirrors the handles.
    const double left = r.x, middle = r.x + r.width * 0.5, right = r.x + r.width;
    const double bottom = r.y, centre = r.y + r.height * 0.5, top = r.y + r.height;
    return {{{left, top},
             {middle, top},
             {right, top},
             {left, centre},
             {right, centre},
             {left, bottom},
             {middle, bottom},
             {right, bottom}}};
}

namespace geometry {

namespace {

// The screen's area in native pixels: its own origin, its size in points times its ratio.
Rect nativeArea(const DesktopScreen &screen)
{
    // The point size is scaled by the ratio: a 1440 x 900 frame at ratio 2 covers 2880 x 1800
    // native pixels.
    return {screen.nativeOrigin.x(), screen.nativeOrigin.y(),
            screen.frame.width() * screen.devicePixelRatio,
            screen.frame.height() * screen.devicePixelRatio};
}

double squaredDistance(const Rect &r, Point p)
{
    // Zero on an axis where p lies within the rectangle's span, otherwise the gap to the nearer
    // edge.
    const double dx = std::max({r.minX() - p.x, 0.0, p.x - r.maxX()});
    const double dy = std::max({r.minY() - p.y, 0.0, p.y - r.maxY()});
    return dx * dx + dy * dy;
}

const DesktopScreen &holder(const Rect &native, const QList<DesktopScreen> &screens)
{
    const Point centre{native.midX(), native.midY()};
    // screens.first() is the fallback, which needs screens to be non-empty; nativeToWindowServer
    // checks this first.
    const DesktopScreen *nearest = &screens.first();
    double best = std::numeric_limits<double>::infinity();
    for (const DesktopScreen &screen : screens) {
        const Rect area = nativeArea(screen);
        // The first screen that contains the centre wins at once, before any distance is compared.
        if (area.contains(centre))
            return screen;
        if (const double d = squaredDistance(area, centre); d < best) {
            best = d;
            nearest = &screen;
        }
    }
    return *nearest;
}

} // namespace

Rect nativeToWindowServer(const Rect &native, const QList<DesktopScreen> &screens)
{
    if (screens.isEmpty())
        return native;
    const DesktopScreen &screen = holder(native, screens);
    // A zero or negative ratio is treated as 1 so it is never divided by.
    const double ratio = screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1.0;
    // The screen's top-left corner in window-server points: the window-server origin is the
    // primary screen's top-left corner, the global origin its bottom-left one.
    const double left = screen.frame.x();
    // Turns a y-up bottom edge into a y-down top edge: with a primary 1080 tall, a screen at y
    // 1080 and 1440 tall gives top -1440.
    const double top = screens.first().frame.height() - (screen.frame.y() + screen.frame.height());
    return {left + (native.x - screen.nativeOrigin.x()) / ratio,
            top + (native.y - screen.nativeOrigin.y()) / ratio, native.width / ratio,
            native.height / ratio};
}

Rect globalToPanel(const Rect &global, const Rect &screenFrame)
{
    return global.offsetBy(-screenFrame.x, -screenFrame.y);
}

QRectF panelToWidget(const Rect &panel, double panelHeight)
{
    const Rect s = panel.standardized();
    // Flips y: in a 100-tall panel, a rectangle at y 10 and 20 tall starts at widget y 70.
    return {s.x, panelHeight - s.y - s.height, s.width, s.height};
}

Point panelToWidget(Point panel, double panelHeight)
{
    return {panel.x, panelHeight - panel.y};
}

QRect panelToImage(const Rect &panel, double panelHeight, double devicePixelRatio)
{
    const QRectF widget = panelToWidget(panel, panelHeight);
    // A tiny tolerance keeps 1.25 * 80 = 100.00000000000001 from growing by a whole pixel.
    constexpr double slack = 1e-9;
    const int left = int(std::floor(widget.left() * devicePixelRatio + slack));
    const int top = int(std::floor(widget.top() * devicePixelRatio + slack));
    const int right = int(std::ceil(widget.right() * devicePixelRatio - slack));
    const int bottom = int(std::ceil(widget.bottom() * devicePixelRatio - slack));
    return QRect(left, top, right - left, bottom - top);
}

QRectF imageToWidget(const QRect &pixels, double devicePixelRatio)
{
    return {pixels.x() / devicePixelRatio, pixels.y() / devicePixelRatio,
            pixels.width() / devicePixelRatio, pixels.height() / devicePixelRatio};
}

QRect wholePixelsInside(const QRectF &widget)
{
    constexpr double slack = 1e-9;
    const int left = int(std::ceil(widget.left() - slack));
    const int top = int(std::ceil(widget.top() - slack));
    const int right = int(std::floor(widget.right() + slack));
    const int bottom = int(std::floor(widget.bottom() + slack));
    // A rectangle that covers no whole pixel on some axis yields the empty QRect.
    if (right <= left || bottom <= top)
        return {};
    return QRect(left, top, right - left, bottom - top);
}

Point widgetToGlobal(QPointF widget, const Rect &screenFrame)
{
    // Floors to the pixel and flips y, subtracting 1 to name the pixel's lower edge: widget y 0 on
    // a frame whose maxY is 900 gives 899, whose square [899, 900) covers it.
    return {screenFrame.minX() + std::floor(widget.x()),
            screenFrame.maxY() - std::floor(widget.y()) - 1};
}

} // namespace geometry

} // namespace lumeno
