/*
 * Picks the mouse source once per capture in begin(): either the desktop's own report or the
 * latest panel event. location() reads that source, and panelEvent() converts each event to global
 * points and signals any change.
 */
#include "CaptureMouse.h"

#include "Desktop.h"

namespace lumeno {

CaptureMouse::CaptureMouse(const Desktop &desktop, bool fromPanelsOnly)
    : m_desktop(desktop), m_fromPanelsOnly(fromPanelsOnly)
{
}

void CaptureMouse::begin()
{
    // The desktop is asked only here; if it cannot tell the position now, the panels serve for the
    // whole capture.
    m_fromPanels = m_fromPanelsOnly || !m_desktop.mouseLocation();
    m_fromEvents.reset();
}

std::optional<Point> CaptureMouse::location() const
{
    if (m_fromPanels)
        return m_fromEvents;
    const std::optional<QPointF> p = m_desktop.mouseLocation();
    if (!p)
        return std::nullopt;
    return Point{p->x(), p->y()};
}

void CaptureMouse::panelEvent(QPointF widget, const Rect &screenFrame)
{
    if (!m_fromPanels)
        return;
    const std::optional<Point> before = m_fromEvents;
    m_fromEvents = geometry::widgetToGlobal(widget, screenFrame);
    // The first event of a capture has no earlier point, so it emits nothing.
    if (before && *before != *m_fromEvents)
        emit moved(*before, *m_fromEvents);
}

} // namespace lumeno
