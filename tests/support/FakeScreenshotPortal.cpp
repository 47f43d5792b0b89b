/*
 * Serves Screenshot on the given connection. The adaptor hands each call, with its message, to
 * screenshot, which builds the Request handle from the caller and its handle_token and records it.
 * It then sends the reply and, as Options::answer says, the Response signal before or after it, or
 * neither. respond can later signal any recorded request, always to the latest caller.
 */
#include "FakeScreenshotPortal.h"

#include "FakeHostRegistry.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>

namespace lumeno::test {

namespace {

class ScreenshotAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    explicit ScreenshotAdaptor(FakeScreenshotPortal *portal)
        : QDBusAbstractAdaptor(portal), m_portal(portal)
    {
    }

public slots:
    QDBusObjectPath Screenshot(const QString &parentWindow, const QVariantMap &options,
                               const QDBusMessage &call)
    {
        // Delayed, so QtDBus does not send the empty path returned below; the portal sends the
        // reply itself.
        call.setDelayedReply(true);
        m_portal->screenshot(parentWindow, options, call);
        return {};
    }

private:
    FakeScreenshotPortal *m_portal;
};

} // namespace

FakeScreenshotPortal::FakeScreenshotPortal(QDBusConnection bus, Options options)
    : m_bus(std::move(bus)), m_options(std::move(options))
{
    new ScreenshotAdaptor(this);
    if (m_options.registry)
        new FakeHostRegistry(
            this, [this](const QString &appId) { calls << QStringLiteral("Register ") + appId; });
    m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this);
    m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

FakeScreenshotPortal::~FakeScreenshotPortal()
{
    m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

void FakeScreenshotPortal::respond(uint response, const QVariantMap &results, qsizetype request)
{
    // A negative index picks the last handle, and an index past the end gives an empty path from
    // value(). The destination is the latest caller, whichever request is meant.
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        m_caller, request < 0 ? m_handle : m_handles.value(request),
        QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << response << results;
    m_bus.send(signal);
}

void FakeScreenshotPortal::screenshot(const QString &parentWindow, const QVariantMap &options,
                                      const QDBusMessage &call)
{
    calls << QStringLiteral("Screenshot");
    lastParentWindow = parentWindow;
    lastOptions = options;
    m_caller = call.service();
    // Caller ":1.42" with token "t1" gives ".../request/1_42/t1"; without a token the last element
    // is empty.
    m_handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                   .arg(m_caller.mid(1).replace(QLatin1Char('.'), QLatin1Char('_')),
                        options.value(QStringLiteral("handle_token")).toString());
    // Recorded before the answer is chosen, so a failed call still counts in requestCount.
    m_handles << m_handle;
    if (m_options.answer == Answer::CallFails) {
        m_bus.send(call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not allowed")));
        return;
    }
    // BeforeTheReply lets the Response overtake the handle, so a client that subscribes only on
    // the reply misses it. Never sends no signal and leaves respond to the test.
    if (m_options.answer == Answer::BeforeTheReply)
        respond(m_options.response, m_options.results);
    m_bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(m_handle))));
    if (m_options.answer == Answer::AfterTheReply)
        respond(m_options.response, m_options.results);
}

} // namespace lumeno::test

#include "FakeScreenshotPortal.moc"
