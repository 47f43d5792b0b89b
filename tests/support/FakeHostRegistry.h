#pragma once

#include <QDBusAbstractAdaptor>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace lumeno::test {

// The host registry of portal 1.19 and later (org.freedesktop.host.portal.Registry), which no
// interface description of Debian's portal covers, so its adaptor is written by hand. It tells
// its portal each app id registered; the call's D-Bus context is the portal's while it does.
class FakeHostRegistry : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.host.portal.Registry")
    Q_PROPERTY(uint version READ version)

public:
    using Registered = std::function<void(const QString &appId)>;

    FakeHostRegistry(QObject *portal, Registered registered);
    uint version() const { return 1; }

public slots:
    void Register(const QString &appId, const QVariantMap &options);

private:
    Registered m_registered;
};

} // namespace lumeno::test
