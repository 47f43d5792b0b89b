#pragma once

#include "CaptureMouse.h"
#include "CaptureState.h"
#include "Desktop.h"
#include "DrawType.h"
#include "PanelRoad.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

namespace lumeno {

class ScreenShotController;

// Opens and closes captures: one controller, panel and view per screen, the shared CaptureState
// and the kNotifyCaptureEnd notification at the end of every capture. Main thread only.
class ScreenShotManager : public QObject
{
    Q_OBJECT

public:
    // The program's one manager over the desktop the platform offers, made on first use and
    // kept to the end of the program. Needs a QGuiApplication.
    static ScreenShotManager &shared();

    // A manager over a desktop the caller keeps alive (tests use a fake), with panels of the given
    // road.
    explicit ScreenShotManager(Desktop &desktop, PanelRoad road = panelRoadOfPlatform(),
                               QObject *parent = nullptr);
    ~ScreenShotManager() override;

    // Opens a capture on every screen; does nothing while one is open. The capture is open from
    // here on; its panels come when the desktop's grab does (at once on X11). A grab the desktop
    // refuses ends it without an image, printing why.
    void startCapture();
    // Closes the open capture and posts kNotifyCaptureEnd, with the image or without userInfo;
    // does nothing when no capture is open.
    void endCapture(std::optional<QImage> image);
    // A switch of virtual desktop or a change of the screens: prints its line and cancels the open
    // capture, also while its grab is awaited, but not once the user has confirmed it.
    void screenChanged(const QVariantMap &userInfo);
    // Confirms the open capture with the pixels of `grab` inside `pixels`. The image, JPEG-encoded
    // and decoded on the thread pool, then goes to the clipboard and ends the capture, unless it
    // has ended otherwise by then. On X11 every panel goes at once and lets go of its grab; on
    // Wayland the panels stay, ignoring the user, until the image is on the clipboard: only a
    // window that has the focus may set it there. An image that cannot be made ends the capture
    // without one. Does nothing while a confirmation is under way.
    void confirmCapture(QImage grab, const QRect &pixels);

    bool isWorking() const { return m_isWorking; }
    // From a confirmation until the capture's end.
    bool isConfirming() const { return m_isConfirming; }
    CaptureState captureState() const { return m_captureState; }
    void setCaptureState(CaptureState state) { m_captureState = state; }
    DrawType drawType() const { return m_drawType; }
    // The window list taken at the start of the last capture, front to back.
    const QList<DesktopWindow> &arrayRect() const { return m_arrayRect; }
    // The controllers of the open capture, in the order of the desktop's screens.
    std::vector<ScreenShotController *> windowControllerArray() const;
    Desktop &desktop() const { return m_desktop; }
    CaptureMouse &mouse() { return m_mouse; }
    PanelRoad panelRoad() const { return m_panelRoad; }

private:
    ScreenShotManager(std::unique_ptr<Desktop> desktop);
    // Reads the window list and asks the desktop for every screen's picture.
    void requestGrab();
    void grabArrived(const QList<DesktopScreen> &screens, quint64 capture, DesktopGrab grab);
    void openPanels(const QList<DesktopScreen> &screens,
                    const std::vector<std::optional<QImage>> &grabs);
    void orderOutPanels();

    std::unique_ptr<Desktop> m_ownDesktop;
    Desktop &m_desktop;
    const PanelRoad m_panelRoad;
    CaptureMouse m_mouse;
    std::vector<QPointer<ScreenShotController>> m_windowControllerArray;
    QList<DesktopWindow> m_arrayRect;
    CaptureState m_captureState = CaptureState::idle;
    DrawType m_drawType = DrawType::rect;
    bool m_isWorking = false;
    bool m_isConfirming = false;
    // A grabScreens call whose answer has not come yet, perhaps of a capture cancelled since.
    bool m_grabAwaited = false;
    // The desktop's "no window pick here" is said once, not at every capture.
    bool m_saidWindowListUnavailable = false;
    // Tells a confirmation's late image which capture it belongs to.
    quint64 m_captureNumber = 0;
};

} // namespace lumeno
