/*
 * Drives one screen's panel through a capture. beginCapture() keeps the grab, shows the panel and
 * subscribes to mouse-location notifications and the shared mouse's moved signal. The mouse
 * handlers step the manager's shared capture state from highlight through firstMouseDown and
 * readyAdjust to adjust, or pass edit-state events to the annotation stroke. Every mouse-up ends
 * in confirmCapture(). Highlighting picks a window under the pointer from the manager's window
 * list, and redrawSelection() queues view updates to the event loop while skipping repeats;
 * confirmation crops the selected pixels from the grab and hands them to the manager.
 */
#include "ScreenShotController.h"

#include "CaptureNotifications.h"
#include "NotificationCenter.h"
#include "ScreenShotManager.h"
#include "ScreenShotView.h"
#include "ScreenShotWindow.h"
#include "SnipUtil.h"
#include "StandardOutput.h"

namespace lumeno {

namespace {

QString describe(double v)
{
    // Whole numbers print with one decimal (3 gives "3.0"); others print with 17 significant
    // digits, so the value round-trips.
    return v == double(qint64(v)) ? QString::number(v, 'f', 1) : QString::number(v, 'g', 17);
}

} // namespace

ScreenShotController::ScreenShotController(ScreenShotManager &manager, const DesktopScreen &screen,
                                           QObject *parent)
    : QObject(parent), m_manager(manager), m_screen(screen)
{
}

ScreenShotController::~ScreenShotController() = default;

void ScreenShotController::setWindow(std::unique_ptr<ScreenShotWindow> window)
{
    m_window = std::move(window);
}

ScreenShotView *ScreenShotController::view() const
{
    return m_window ? m_window->contentView() : nullptr;
}

DrawPathView *ScreenShotController::pathView() const
{
    ScreenShotView *v = view();
    return v ? v->annotation().pathView.data() : nullptr;
}

Rect ScreenShotController::panelFrame() const
{
    return m_window ? Rect::fromQt(m_screen.frame) : Rect{};
}

std::optional<Point> ScreenShotController::mouseLocation() const
{
    return m_manager.mouse().location();
}

void ScreenShotController::captureScreenImages(const std::optional<QImage> &grab)
{
    // A missing or null grab leaves any earlier image in place.
    if (!grab || grab->isNull())
        return;
    m_originImage = *grab;
}

void ScreenShotController::beginCapture(const std::optional<QImage> &grab)
{
    captureScreenImages(grab);
    if (!m_window)
        return;
    // The panel veils the grab as it paints it.
    m_window->setBackgroundImage(m_originImage.value_or(QImage()));
    m_window->setMouseDelegate(this);
    const Rect frame = Rect::fromQt(m_screen.frame);
    // Reports the tracking area as the panel's own size at origin 0, 0.
    printLine(QStringLiteral("track init: (%1, %2, %3, %4)")
                  .arg(describe(0), describe(0), describe(frame.width), describe(frame.height)));
    NotificationCenter::defaultCenter().addObserver(
        this, kNotifyMouseLocationChange,
        [this](const Notification &notification) { onNotifyMouseChange(notification); });
    // Where the panels tell the position, the one the pointer left gets no event of its own.
    connect(&m_manager.mouse(), &CaptureMouse::moved, this, [this](Point from, Point to) {
        const Rect frame = Rect::fromQt(m_screen.frame);
        // Only the controller whose frame held the old point and not the new one reacts, treating
        // it as a move so it re-highlights while in the highlight state.
        if (frame.contains(from) && !frame.contains(to))
            onMouseMoved(1);
    });
    showWindow();
    highlightWindowUnderMouse();
}

void ScreenShotController::showWindow()
{
    if (m_window)
        m_window->showWindow();
}

void ScreenShotController::highlightWindowUnderMouse()
{
    if (!m_window)
        return;
    const std::optional<Point> known = mouseLocation();
    const Rect screen = Rect::fromQt(m_screen.frame);
    // The highlight defaults to the whole screen; a matching window found below replaces it.
    m_selection.captureWindowRect = screen;
    if (!known) {
        // Nothing is highlighted before the pointer has shown where it is.
        redrawSelection(std::nullopt);
        return;
    }
    const Point mouse = *known;
    const double screenArea = screen.width * screen.height;
    const QList<DesktopScreen> screens = m_manager.desktop().screens();
    // Entries are tried in list order and the first match wins, so the list's order decides
    // between overlapping windows.
    for (const DesktopWindow &entry : m_manager.arrayRect()) {
        if (!entry.bounds)
            continue;
        const QRectF &b = *entry.bounds;
        if (!qIsFinite(b.x()) || !qIsFinite(b.y()) || !qIsFinite(b.width()) ||
            !qIsFinite(b.height()))
            return; // Not a rectangle: the whole pass stops here, nothing is redrawn.
        // Bounds go from native to window-server points, then through
        // SnipUtil::flipToScreenCoordinates into the space the mouse point is compared in.
        const Rect r = SnipUtil::flipToScreenCoordinates(
            geometry::nativeToWindowServer(Rect::fromQt(b), screens), screens);
        if (entry.layer < 0)
            continue;
        // A layer-0 window matches whenever it holds the pointer; any other matches only when its
        // area is smaller than the screen's, so one covering the whole screen or more is passed
        // over.
        if (r.contains(mouse) && (entry.layer == 0 || screenArea > r.width * r.height)) {
            m_selection.captureWindowRect = r;
            break;
        }
    }
    // When the pointer is off this screen, the selection is cleared and the other controllers are
    // told, so the one under the pointer can show itself and highlight.
    if (screen.contains(mouse)) {
        redrawSelection(m_originImage);
    } else {
        redrawSelection(std::nullopt);
        NotificationCenter::defaultCenter().post(
            kNotifyMouseLocationChange, {},
            QVariantMap{{kMouseLocationContextKey, QVariant::fromValue<QObject *>(this)}});
    }
}

void ScreenShotController::redrawSelection(std::optional<QImage> image)
{
    const Rect clipped = m_selection.captureWindowRect.intersected(panelFrame());
    // A redraw with an image is skipped when the clipped rectangle equals the one shown; a redraw
    // without an image is not skipped here, so a clear is not lost.
    if (image && clipped == m_lastRect)
        return;
    ScreenShotView *target = view();
    // There is nothing to clear when the view has no image and none is given.
    if (!target || (!target->image() && !image))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, image = std::move(image), clipped] {
            ScreenShotView *v = view();
            // A panel that has gone shows nothing more; its view need not take the grab again.
            if (!v || !m_window->isVisible())
                return;
            // The selection as it is when the update runs, not when it was queued.
            const Rect drawing = m_window ? geometry::globalToPanel(m_selection.captureWindowRect,
                                                                    Rect::fromQt(m_screen.frame))
                                          : Rect{};
            v->setSelection(image, drawing);
            // A cleared view shows no selection: the same one must reach it again when the mouse
            // comes back.
            m_lastRect = image ? clipped : Rect{};
        },
        Qt::QueuedConnection);
}

void ScreenShotController::onNotifyMouseChange(const Notification &notification)
{
    if (!notification.userInfo)
        return;
    QObject *context = notification.userInfo->value(kMouseLocationContextKey).value<QObject *>();
    auto *sender = qobject_cast<ScreenShotController *>(context);
    // Ignores posts without a controller context, as well as this controller's own posts.
    if (!sender || sender == this)
        return;
    if (m_manager.captureState() != CaptureState::highlight)
        return;
    if (!m_window || !m_window->isVisible())
        return;
    const std::optional<Point> mouse = mouseLocation();
    // Only the controller whose screen now holds the pointer responds.
    if (!mouse || !Rect::fromQt(m_screen.frame).contains(*mouse))
        return;
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<ScreenShotController>(this)] {
            // A press or a release may have come first: a capture no longer highlighting keeps
            // its panels as they are, and a confirmed one never shows one again.
            if (!self || self->m_manager.captureState() != CaptureState::highlight)
                return;
            self->showWindow();
            self->highlightWindowUnderMouse();
        },
        Qt::QueuedConnection);
}

void ScreenShotController::onMouseDown(int clickCount)
{
    // A double click confirms from any state but highlight; the state is read again afterwards
    // before the press is handled.
    CaptureState state = m_manager.captureState();
    if (clickCount == 2 && state != CaptureState::highlight) {
        confirmCapture();
        state = m_manager.captureState();
    }
    // The panel reports its press before it hands it on, so the position is known here.
    const std::optional<Point> known = mouseLocation();
    if (!known)
        return;
    const Point mouse = *known;
    ScreenShotView *v = view();
    // In adjust, the press grabs the existing selection; in highlight, it starts a new one; in
    // edit, it feeds the annotation stroke and skips the toolkit update below.
    if (state == CaptureState::adjust) {
        m_selection.beginAdjust(mouse);
    } else if (state == CaptureState::highlight) {
        m_manager.setCaptureState(CaptureState::firstMouseDown);
        m_selection.beginNewSelection(mouse);
        if (v)
            v->hideAnnotationTools();
    } else if (state == CaptureState::edit) {
        m_annotationStroke.mouseDown(mouse, m_selection.captureWindowRect);
        return;
    }
    if (v) {
        v->showToolkit();
        v->setNeedsDisplay();
    }
}

void ScreenShotController::onMouseDragged(int)
{
    const CaptureState state = m_manager.captureState();
    const std::optional<Point> known = mouseLocation();
    if (!known)
        return;
    const Point mouse = *known;
    // The first drag after a press turns firstMouseDown into readyAdjust; each drag then reshapes
    // the new selection within the panel frame.
    if (state == CaptureState::firstMouseDown || state == CaptureState::readyAdjust) {
        m_manager.setCaptureState(CaptureState::readyAdjust);
        m_selection.dragNewSelection(mouse, panelFrame());
        redrawSelection(m_originImage);
    } else if (state == CaptureState::adjust) {
        // A false return from dragAdjust stops here, with no size tip and no redraw.
        if (!m_selection.dragAdjust(mouse, panelFrame()))
            return;
        if (ScreenShotView *v = view())
            v->showSizeTip();
        redrawSelection(m_originImage);
    } else if (state == CaptureState::edit) {
        m_annotationStroke.mouseDragged(mouse, pathView());
    }
}

void ScreenShotController::onMouseUp(int)
{
    const CaptureState state = m_manager.captureState();
    ScreenShotView *v = view();
    if (state == CaptureState::firstMouseDown || state == CaptureState::readyAdjust) {
        // Releasing a fresh selection leaves it open to adjustment.
        m_manager.setCaptureState(CaptureState::adjust);
        if (v)
            v->setNeedsDisplay();
    }
    const std::optional<Point> mouse = mouseLocation();
    if (state == CaptureState::edit) {
        if (mouse)
            m_annotationStroke.mouseUp(*mouse, pathView());
    } else if (v) {
        v->showToolkit();
        v->hideSizeTip();
        v->setNeedsDisplay();
    }
    // Every release confirms. confirmCapture returns at once when this screen holds no grab, and
    // the manager ignores a second call while a confirmation runs.
    confirmCapture();
}

void ScreenShotController::onMouseMoved(int)
{
    if (m_manager.captureState() == CaptureState::highlight)
        highlightWindowUnderMouse();
}

void ScreenShotController::releaseScreenImages()
{
    m_originImage.reset();
    if (!m_window)
        return;
    m_window->setBackgroundImage(QImage());
    if (ScreenShotView *v = view())
        v->setSelection(std::nullopt, Rect{});
}

void ScreenShotController::confirmCapture()
{
    if (!m_originImage)
        return;
    const Rect frame = Rect::fromQt(m_screen.frame);
    // Only the part of the selection on this panel is cropped: global points become panel points,
    // then the grab's device pixels at the grab's own ratio.
    const Rect crop = m_selection.captureWindowRect.intersected(panelFrame());
    const QRect pixels = geometry::panelToImage(geometry::globalToPanel(crop, frame), frame.height,
                                                m_originImage->devicePixelRatio());
    m_manager.confirmCapture(*m_originImage, pixels);
    // A confirmation under way orders the panels out as the desktop needs it.
    if (m_window && !m_manager.isConfirming())
        m_window->orderOut();
}

} // namespace lumeno
