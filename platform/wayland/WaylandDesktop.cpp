#include "WaylandDesktop.h"

#include "CurrentDesktop.h"
#include "KWinScreenShot.h"
#include "PortalScreenshot.h"
#include "SwayIpc.h"
#include "SwayTree.h"
#include "WaylandScreens.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace lumeno {

namespace {

// sway answers in a few milliseconds; a compositor that takes longer leaves the pick out rather
// than the capture waiting.
constexpr std::chrono::milliseconds kSwayWait{1000};

// Cuts the picture on the thread pool (a layout of mixed scales is scaled down, which takes up
// to seconds) and gives the grab to `done` on the main thread, unless `context` goes first.
void cutOffMainThread(QObject *context, QImage whole, QList<DesktopScreen> all,
                      QList<DesktopScreen> asked, std::function<void(DesktopGrab)> done)
{
    auto *cutting = new QFutureWatcher<DesktopGrab>(context);
    QObject::connect(cutting, &QFutureWatcherBase::finished, context,
                     [cutting, done = std::move(done)] {
                         cutting->deleteLater();
                         done(cutting->result());
                     });
    cutting->setFuture(QtConcurrent::run(
        [whole = std::move(whole), all = std::move(all), asked = std::move(asked)] {
            return ScreenshotReply::cutPerScreen(whole, all, asked);
        }));
}

} // namespace

WaylandDesktop::WaylandDesktop(const QDBusConnection &bus, QString swaySocket,
                               const QString &currentDesktop, QObject *parent)
    : Desktop(parent), m_portal(new PortalScreenshot(bus, this)),
      m_swaySocket(std::move(swaySocket)), m_cuts(new QObject(this))
{
    if (isKdePlasma(currentDesktop))
        m_kwin = new KWinScreenShot(bus, this);
    connect(&m_screens, &QtScreens::screensChanged, this,
            [this] { emit screenParametersChanged({}); });
    if (!m_swaySocket.isEmpty()) {
        auto *watch = new SwayWorkspaceWatch(m_swaySocket, this);
        connect(watch, &SwayWorkspaceWatch::shownWorkspacesChanged, this,
                [this] { emit activeSpaceChanged({}); });
    }
}

WaylandDesktop::WaylandDesktop(QObject *parent)
    : WaylandDesktop(QDBusConnection::sessionBus(), qEnvironmentVariable("SWAYSOCK"),
                     qEnvironmentVariable("XDG_CURRENT_DESKTOP"), parent)
{
}

QList<DesktopScreen> WaylandDesktop::screens() const
{
    return WaylandScreens::withNativeOrigins(QtScreens::screens());
}

std::optional<QPointF> WaylandDesktop::mouseLocation() const
{
    return std::nullopt;
}

WindowList WaylandDesktop::windowList() const
{
    if (m_swaySocket.isEmpty())
        return {{}, QStringLiteral("no window pick here")};
    const SwayIpc::Reply reply = SwayIpc::request(m_swaySocket, SwayIpc::GetTree, {}, kSwayWait);
    const auto rects = reply.payload ? SwayTree::visibleWindows(*reply.payload) : std::nullopt;
    if (!rects) {
        const QString why =
            reply.payload ? QStringLiteral("sway's reply is not its tree") : reply.why;
        return {{}, QStringLiteral("no window pick here: %1").arg(why)};
    }
    const QList<DesktopScreen> qtScreens = QtScreens::screens();
    WindowList list;
    for (const QRectF &rect : *rects)
        list.windows.append({WaylandScreens::layoutToNative(rect, qtScreens), 0});
    return list;
}

void WaylandDesktop::grabScreens(const QList<DesktopScreen> &screens,
                                 std::function<void(DesktopGrab)> done) const
{
    // The picture shows the layout as it is now: cut it by the screens of this moment.
    auto cut = [cuts = QPointer<QObject>(m_cuts), all = this->screens(), screens,
                done = std::move(done)](ScreenshotReply::Picture picture) {
        if (!picture.image)
            return done({{}, picture.why});
        if (cuts)
            cutOffMainThread(cuts, std::move(*picture.image), all, screens, done);
    };
    if (!m_kwin)
        return m_portal->take(std::move(cut));
    // The portal where KWin gives no picture (it refuses a program its desktop file does not
    // grant it to). Both are this desktop's, as is KWin's answer: the portal is there for it.
    m_kwin->captureWorkspace([portal = m_portal,
                              cut = std::move(cut)](ScreenshotReply::Picture kwin) mutable {
        if (kwin.image)
            return cut(std::move(kwin));
        portal->take([why = kwin.why, cut = std::move(cut)](ScreenshotReply::Picture picture) {
            if (!picture.image)
                picture.why = QStringLiteral("%1, and %2").arg(why, picture.why);
            cut(std::move(picture));
        });
    });
}

} // namespace lumeno
