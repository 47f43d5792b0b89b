#include "ScreenShotWindow.h"

#include "MemoryMapping.h"
#include "MouseEventProtocol.h"
#include "ScreenShotManager.h"
#include "ScreenShotView.h"
#include "StandardOutput.h"

#include <QBackingStore>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace lumeno {

namespace {

const QColor kVeilColor = QColor::fromRgbF(1, 1, 1, 0.33f);

Qt::WindowFlags flagsFor(PanelRoad road)
{
    if (road == PanelRoad::wayland)
        return Qt::Window | Qt::FramelessWindowHint;
    return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
           Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint;
}

} // namespace

ScreenShotWindow::ScreenShotWindow(ScreenShotManager &manager, const DesktopScreen &screen)
    : QWidget(nullptr, flagsFor(manager.panelRoad())), m_manager(manager),
      m_road(manager.panelRoad()), m_screenFrame(Rect::fromQt(screen.frame))
{
    // Bypassing the window manager keeps the overlay above docks and on every desktop, and
    // leaves the user's active window active; the keyboard is grabbed instead. A Wayland panel
    // needs the focus for its keys.
    if (m_road == PanelRoad::x11)
        setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt repaints a whole window whose palette differs between its active and inactive states
    // when it is activated: a second screenful to paint just as the panel should appear.
    QPalette colours = palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colourRole = QPalette::ColorRole(role);
        colours.setBrush(QPalette::Inactive, colourRole,
                         colours.brush(QPalette::Active, colourRole));
    }
    setPalette(colours);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (screen.screen) {
        setScreen(screen.screen);
        setGeometry(screen.screen->geometry());
    } else {
        resize(int(screen.frame.width()), int(screen.frame.height()));
    }
}

ScreenShotWindow::~ScreenShotWindow()
{
    printLine(QStringLiteral("snip window dealloc"));
}

void ScreenShotWindow::setContentView(std::unique_ptr<ScreenShotView> view)
{
    delete m_contentView;
    m_contentView = view.release();
    m_contentView->setParent(this);
    m_contentView->setGeometry(rect());
}

void ScreenShotWindow::setBackgroundImage(const QImage &image)
{
    m_background = image;
    update();
}

void ScreenShotWindow::showWindow()
{
    if (m_road == PanelRoad::wayland) {
        create();
        windowHandle()->installEventFilter(this);
        // Placed on its output by its screen; the compositor sizes a full-screen window itself.
        showFullScreen();
        raise();
        activateWindow();
        return;
    }
    show();
    raise();
    activateWindow();
    grabKeyboard();
}

void ScreenShotWindow::orderOut()
{
    if (m_road == PanelRoad::x11)
        releaseKeyboard();
    hide();
}

void ScreenShotWindow::paintEvent(QPaintEvent *event)
{
    if (!m_backingStorePopulated)
        populateBackingStore();
    {
        QPainter painter(this);
        // The content view paints every pixel of the plainly shown part itself, in this same pass.
        painter.setClipRegion(m_contentView ? event->region() - m_contentView->unveiledArea()
                                            : event->region());
        if (m_background.isNull()) {
            painter.fillRect(rect(), Qt::transparent);
        } else {
            painter.drawImage(QRectF(rect()), m_background);
            // Lightens the grab wherever it is opaque, as the veil always has.
            painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter.fillRect(rect(), kVeilColor);
        }
    }
    m_painted = true;
    emit painted();
}

bool ScreenShotWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A compositor that configures the shown panel again (sway does, once it is full screen)
    // shows it only once a buffer is committed for that configure, or after a time-out (200 ms
    // on sway). Qt answers with an expose whose flush of the unchanged picture commits nothing,
    // so one pixel is painted anew to commit a buffer at once.
    if (watched == windowHandle() && event->type() == QEvent::Expose && m_painted)
        update(QRect(0, 0, 1, 1));
    return QWidget::eventFilter(watched, event);
}

void ScreenShotWindow::populateBackingStore()
{
    m_backingStorePopulated = true;
    // The first paint covers the whole screen, in a backing store that is new with every capture:
    // its page faults, taken one after another, cost as long as the paint itself.
    QBackingStore *store = backingStore();
    // Read-only access: bits() could detach the image from the store's memory.
    if (const auto *image = store ? dynamic_cast<QImage *>(store->paintDevice()) : nullptr)
        MemoryMapping::populate(image->constBits(), std::size_t(image->sizeInBytes()));
}

void ScreenShotWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_contentView)
        m_contentView->setGeometry(rect());
}

MouseEventProtocol *ScreenShotWindow::delegateFor(QPointF position)
{
    if (!m_mouseDelegate || m_manager.isConfirming())
        return nullptr;
    m_manager.mouse().panelEvent(position, m_screenFrame);
    return m_mouseDelegate;
}

void ScreenShotWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (MouseEventProtocol *delegate = delegateFor(event->position()))
        delegate->onMouseDown(1);
}

void ScreenShotWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (MouseEventProtocol *delegate = delegateFor(event->position()))
        delegate->onMouseDown(2);
}

void ScreenShotWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (MouseEventProtocol *delegate = delegateFor(event->position()))
        delegate->onMouseUp(1);
}

void ScreenShotWindow::mouseMoveEvent(QMouseEvent *event)
{
    MouseEventProtocol *delegate = delegateFor(event->position());
    if (!delegate)
        return;
    if (event->buttons() & Qt::LeftButton)
        delegate->onMouseDragged(1);
    else
        delegate->onMouseMoved(1);
}

void ScreenShotWindow::enterEvent(QEnterEvent *event)
{
    // Where the panels tell the position, the pointer's arrival already says where it is.
    if (!m_manager.mouse().fromPanels())
        return;
    if (MouseEventProtocol *delegate = delegateFor(event->position()))
        delegate->onMouseMoved(1);
}

void ScreenShotWindow::leaveEvent(QEvent *)
{
    // X11 stops sending motion to a window once the pointer has left it, so without this the
    // screen the mouse left would never learn it and keep its highlight beside the new one.
    // Where the panels tell the position, the capture's mouse tells that screen instead.
    if (m_mouseDelegate && !m_manager.mouse().fromPanels())
        m_mouseDelegate->onMouseMoved(1);
}

void ScreenShotWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A Wayland panel keeps the keyboard while the confirmed image is made; that image stays.
    if (m_manager.isConfirming())
        return;
    printLine(QStringLiteral("Escape has been pressed"));
    orderOut();
    m_manager.endCapture(std::nullopt);
}

} // namespace lumeno
