#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>

class OrgFreedesktopPortalRequestInterface;

namespace lumeno {

// One call to an xdg-desktop-portal interface, answered later on its Request object's
// Response signal. Made before the call, with the handle_token the call passes, so that it
// listens at the Request's path before the portal can answer there.
class PortalAnswer : public QObject
{
    Q_OBJECT

public:
    // response: 0 granted, 1 cancelled by the user, 2 ended otherwise.
    using Done = std::function<void(uint response, const QVariantMap &results)>;

    // `done` is called at most once, on the main thread; the object deletes itself afterwards.
    // Deleting it earlier means no answer is wanted.
    PortalAnswer(const QDBusConnection &bus, const QString &token, Done done,
                 QObject *parent = nullptr);
    ~PortalAnswer() override;

    // The handle the portal gave back from the call: listened at instead where it is not the
    // one the token names (portals before version 0.9 chose their own).
    void follow(const QDBusObjectPath &handle);

    // A fresh handle_token, unique in this process.
    static QString newToken();

private:
    void listen(const QString &path);
    void onResponse(uint response, const QVariantMap &results);

    QDBusConnection m_bus;
    Done m_done;
    std::unique_ptr<OrgFreedesktopPortalRequestInterface> m_proxy;
};

// The portal's service and its one object path.
inline constexpr const char *kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char *kPortalPath = "/org/freedesktop/portal/desktop";

} // namespace lumeno
