#include "PortalScreenshot.h"

#include "PortalAnswer.h"
#include "PortalHost.h"
#include "portal_screenshot.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace lumeno {

namespace {

// After a time-out a late answer's file is still removed, for this long.
constexpr std::chrono::seconds kLateAnswerWait{60};

// Errors that only say the desktop has no such portal (or no session bus at all).
bool isAbsent(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::Disconnected:
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
        return true;
    default:
        return false;
    }
}

QString localFile(const QVariantMap &results)
{
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    return uri.isLocalFile() ? uri.toLocalFile() : QString();
}

} // namespace

// One Screenshot call with its answer; gone once answered and read, or a while after its
// time-out.
class ScreenshotRequest : public QObject
{
    Q_OBJECT

public:
    ScreenshotRequest(const QDBusConnection &bus, std::chrono::milliseconds timeout,
                      std::function<void(ScreenshotReply::Picture)> done, PortalScreenshot *owner)
        : QObject(owner), m_owner(owner), m_timeout(timeout), m_done(std::move(done))
    {
        const QString token = PortalAnswer::newToken();
        // The answer deletes itself once it has come, maybe before the call's own reply.
        const QPointer<PortalAnswer> answer = new PortalAnswer(
            bus, token,
            [this](uint response, const QVariantMap &results) { answered(response, results); },
            this);
        m_timer.setSingleShot(true);
        m_timer.callOnTimeout(this, &ScreenshotRequest::timedOut);
        m_timer.start(timeout);
        OrgFreedesktopPortalScreenshotInterface portal(QString::fromLatin1(kPortalService),
                                                       QString::fromLatin1(kPortalPath), bus);
        const QVariantMap options{{QStringLiteral("handle_token"), token},
                                  {QStringLiteral("interactive"), false}};
        auto *call = new QDBusPendingCallWatcher(portal.Screenshot(QString(), options), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this, answer, call] {
            call->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *call;
            if (reply.isError())
                failed(reply.error());
            else if (answer)
                answer->follow(reply.value());
        });
    }

private:
    void answered(uint response, const QVariantMap &results)
    {
        // The time-out is the portal's: the reading that follows is ours.
        m_timer.stop();
        m_answered = true;
        if (!m_done) {
            if (const QString file = localFile(results); !file.isEmpty())
                m_owner->removeWhenNoneWaits(file);
            deleteLater();
            return;
        }
        // Reading and decoding the picture of every screen takes tens of milliseconds, so off
        // the main thread. The work holds only the answer: a request that goes meanwhile (with
        // its program's desktop) takes the watcher along, and the file is removed all the same.
        auto *reading = new QFutureWatcher<ScreenshotReply::Picture>(this);
        connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
            finish(reading->result());
            deleteLater();
        });
        reading->setFuture(QtConcurrent::run(&ScreenshotReply::read, response, results));
    }

    void failed(const QDBusError &error)
    {
        // An answer in hand outweighs its call's late error.
        if (m_answered)
            return;
        if (m_done)
            finish({std::nullopt, isAbsent(error)
                                      ? QStringLiteral("the desktop offers no screenshot portal")
                                      : QStringLiteral("the desktop's screenshot portal failed: %1")
                                            .arg(error.message())});
        deleteLater();
    }

    void timedOut()
    {
        if (!m_done)
            return;
        finish(ScreenshotReply::noAnswer(m_timeout));
        QTimer::singleShot(kLateAnswerWait, this, &QObject::deleteLater);
    }

    // The first outcome is the one told.
    void finish(ScreenshotReply::Picture picture)
    {
        if (!m_done)
            return;
        std::exchange(m_done, nullptr)(std::move(picture));
        m_owner->told();
    }

    PortalScreenshot *m_owner;
    QTimer m_timer;
    std::chrono::milliseconds m_timeout;
    std::function<void(ScreenshotReply::Picture)> m_done;
    bool m_answered = false;
};

PortalScreenshot::PortalScreenshot(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

PortalScreenshot::~PortalScreenshot()
{
    // The requests still waiting are gone with this object: nothing is read any more.
    for (const QString &file : std::as_const(m_lateFiles))
        QFile::remove(file);
}

void PortalScreenshot::take(std::function<void(ScreenshotReply::Picture)> done)
{
    if (!std::exchange(m_registered, true))
        registerWithPortal(m_bus);
    ++m_waiting;
    new ScreenshotRequest(m_bus, m_timeout, std::move(done), this);
}

void PortalScreenshot::told()
{
    if (--m_waiting > 0)
        return;
    for (const QString &file : std::exchange(m_lateFiles, {}))
        QFile::remove(file);
}

void PortalScreenshot::removeWhenNoneWaits(const QString &lateFile)
{
    if (m_waiting == 0)
        QFile::remove(lateFile);
    else if (!m_lateFiles.contains(lateFile))
        m_lateFiles.append(lateFile);
}

} // namespace lumeno

#include "PortalScreenshot.moc"
