#pragma once

#include "Desktop.h"
#include "Geometry.h"
#include "PanelRoad.h"

#include <QImage>
#include <QWidget>
#include <memory>

namespace lumeno {

class MouseEventProtocol;
class ScreenShotManager;
class ScreenShotView;

// The full-screen overlay of one screen, with the veiled grab as background. On X11 frameless and
// past the window manager: above every window including docks and panels, on every virtual
// desktop, the keyboard grabbed. On Wayland a frameless full-screen window on its output, which
// the compositor gives the focus. It tells the capture's mouse where its events are, forwards
// them to its delegate and cancels the whole capture on Escape; while a confirmation is under
// way it takes neither.
class ScreenShotWindow : public QWidget
{
    Q_OBJECT

public:
    ScreenShotWindow(ScreenShotManager &manager, const DesktopScreen &screen);
    ~ScreenShotWindow() override;

    // The delegate outlives the panel (its controller owns it).
    void setMouseDelegate(MouseEventProtocol *delegate) { m_mouseDelegate = delegate; }
    void setContentView(std::unique_ptr<ScreenShotView> view);
    ScreenShotView *contentView() const { return m_contentView; }
    // The screen's grab, shown under a white veil wherever the content view does not show it
    // plainly. The veil is painted, never kept: a veiled copy would be one more screenful.
    void setBackgroundImage(const QImage &image);
    const QImage &backgroundImage() const { return m_background; }

    // Brings the panel to the front and gives it the keyboard: on X11 by a grab, without
    // activating it; on Wayland by the focus.
    void showWindow();
    void orderOut();

signals:
    // After each paint of the panel; benchmarks wait for it.
    void painted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void populateBackingStore();
    // The delegate that takes the user's mouse now, after the capture's mouse learnt where the
    // event is; none while the panel takes nothing.
    MouseEventProtocol *delegateFor(QPointF position);

    ScreenShotManager &m_manager;
    const PanelRoad m_road;
    // The global frame of the panel's screen.
    const Rect m_screenFrame;
    MouseEventProtocol *m_mouseDelegate = nullptr;
    ScreenShotView *m_contentView = nullptr;
    QImage m_background;
    bool m_backingStorePopulated = false;
    bool m_painted = false;
};

} // namespace lumeno
