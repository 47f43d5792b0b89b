#pragma once

#include "Geometry.h"

#include <QObject>
#include <QPointF>
#include <optional>

namespace lumeno {

class Desktop;

// Where the mouse of the open capture is, in global points. Read from the desktop while it can
// tell at the capture's start; otherwise (and always on Wayland, where a program learns the
// pointer only from its own windows) taken from the panels' events: nothing until the first of
// them, then the position of the latest.
class CaptureMouse : public QObject
{
    Q_OBJECT

public:
    // fromPanelsOnly: never ask the desktop.
    CaptureMouse(const Desktop &desktop, bool fromPanelsOnly);

    // At the start of a capture: picks the source and forgets the last capture's position.
    void begin();
    std::optional<Point> location() const;
    // The position comes from the panels' events in this capture.
    bool fromPanels() const { return m_fromPanels; }
    // A panel's mouse event at `widget` (its widget pixels); screenFrame: the global frame of
    // that panel's screen. Ignored while the desktop tells the position.
    void panelEvent(QPointF widget, const Rect &screenFrame);

signals:
    // From the panels: the mouse went from one global point to another. No panel receives
    // events for a screen the pointer has left, so the one it left learns it from this.
    void moved(Point from, Point to);

private:
    const Desktop &m_desktop;
    const bool m_fromPanelsOnly;
    bool m_fromPanels = false;
    std::optional<Point> m_fromEvents;
};

} // namespace lumeno
