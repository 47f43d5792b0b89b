#include "KGlobalAccelHotKey.h"

#include "ShortcutTriggers.h"
#include "kglobalaccel_component_proxy.h"
#include "kglobalaccel_proxy.h"

namespace lumeno {

namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");
// The service's answers come within milliseconds; a service that hangs must not hold the
// program's start for D-Bus's default 25 s.
constexpr int kCallTimeoutMs = 5000;

// setShortcut's flags: the key is the one in use (SetPresent), and the service is not to put
// back a key it remembers from an earlier run instead of the one given (NoAutoloading).
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;

// Component, action, and their names as the desktop's shortcut settings show them.
QStringList actionId()
{
    return {QString::fromLatin1(KGlobalAccelHotKey::kComponent),
            QString::fromLatin1(KGlobalAccelHotKey::kAction), QStringLiteral("Lumeno OCR"),
            QString::fromLatin1(KGlobalAccelHotKey::kAction)};
}

QString serviceFailure(const QDBusError &error)
{
    return QStringLiteral("the desktop's shortcut service failed: %1").arg(error.message());
}

} // namespace

KGlobalAccelHotKey::KGlobalAccelHotKey(const QDBusConnection &bus, QObject *parent)
    : GlobalHotKey(parent), m_bus(bus), m_service(std::make_unique<KGlobalAccelProxy>(
                                            kService, QStringLiteral("/kglobalaccel"), m_bus))
{
    m_service->setTimeout(kCallTimeoutMs);
}

KGlobalAccelHotKey::~KGlobalAccelHotKey() = default;

GlobalHotKey::Registration KGlobalAccelHotKey::registerHotKey(quint32 keyCode,
                                                              quint32 carbonModifiers, quint32 id)
{
    const auto combination = ShortcutTriggers::qtKeyCombination(keyCode, carbonModifiers);
    if (!combination)
        return {std::nullopt, QStringLiteral("key code %1 names no known key").arg(keyCode)};
    release();
    const QStringList action = actionId();
    auto registered = m_service->doRegister(action);
    registered.waitForFinished();
    if (registered.isError())
        return {std::nullopt, serviceFailure(registered.error())};
    // Heard before the key is set: a press right after it would otherwise go unheard.
    if (const QString why = listenForPresses(); !why.isEmpty()) {
        m_service->unregister(action[0], action[1]);
        return {std::nullopt, why};
    }
    const int key = combination->toCombined();
    auto taken = m_service->setShortcut(action, {key}, kSetPresent | kNoAutoloading);
    taken.waitForFinished();
    if (taken.isError())
        return {std::nullopt, serviceFailure(taken.error())};
    // The service keeps the key of the action that had it and gives this one none (0).
    if (taken.value() != QList<int>{key}) {
        m_service->unregister(action[0], action[1]);
        return {std::nullopt, QStringLiteral("the shortcut is in use by another program")};
    }
    const Ref ref = m_nextRef++;
    m_held = Held{ref, id};
    return {ref, {}};
}

void KGlobalAccelHotKey::unregisterHotKey(Ref ref)
{
    if (m_held && m_held->ref == ref)
        release();
}

void KGlobalAccelHotKey::release()
{
    if (!m_held)
        return;
    m_held.reset();
    // Not awaited: the bus keeps the order of one connection's calls, so a registration that
    // follows finds the action gone.
    m_service->unregister(QString::fromLatin1(kComponent), QString::fromLatin1(kAction));
}

// The service names the component's object itself; it stays the same for the whole run.
QString KGlobalAccelHotKey::listenForPresses()
{
    if (m_component)
        return {};
    auto path = m_service->getComponent(QString::fromLatin1(kComponent));
    path.waitForFinished();
    if (path.isError())
        return serviceFailure(path.error());
    m_component =
        std::make_unique<KGlobalAccelComponentProxy>(kService, path.value().path(), m_bus);
    connect(m_component.get(), &KGlobalAccelComponentProxy::globalShortcutPressed, this,
            &KGlobalAccelHotKey::onPressed);
    return {};
}

void KGlobalAccelHotKey::onPressed(const QString &component, const QString &action, qlonglong)
{
    if (m_held && component == QLatin1String(kComponent) && action == QLatin1String(kAction))
        emit pressed(m_held->id);
}

} // namespace lumeno
