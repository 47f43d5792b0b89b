/*
 * Hands each app id a Register call brings to the callback the portal supplied; the options go
 * unused.
 */
#include "FakeHostRegistry.h"

namespace lumeno::test {

FakeHostRegistry::FakeHostRegistry(QObject *portal, Registered registered)
    : QDBusAbstractAdaptor(portal), m_registered(std::move(registered))
{
}

void FakeHostRegistry::Register(const QString &appId, const QVariantMap &)
{
    m_registered(appId);
}

} // namespace lumeno::test
