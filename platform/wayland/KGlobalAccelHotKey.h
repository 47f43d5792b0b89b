#pragma once

#include "../GlobalHotKey.h"

#include <QDBusConnection>
#include <QStringList>
#include <memory>
#include <optional>

class KGlobalAccelProxy;
class KGlobalAccelComponentProxy;

namespace lumeno {

// The global shortcut through KDE Plasma's own shortcut service, org.kde.kglobalaccel, as KDE
// programs register theirs: one component "lumeno-ocr" with one action "Capture Screenshot",
// its key the registered shortcut. The service's answers are awaited (a few milliseconds).
// Holds one shortcut at a time: a registration replaces the one held.
class KGlobalAccelHotKey : public GlobalHotKey
{
    Q_OBJECT

public:
    static constexpr const char *kComponent = "lumeno-ocr";
    static constexpr const char *kAction = "Capture Screenshot";

    explicit KGlobalAccelHotKey(const QDBusConnection &bus, QObject *parent = nullptr);
    ~KGlobalAccelHotKey() override;

    // Refused with "in use" when the service gives the key to another action instead.
    Registration registerHotKey(quint32 keyCode, quint32 carbonModifiers, quint32 id) override;
    // Removes the action from the service, which frees its key.
    void unregisterHotKey(Ref ref) override;

private:
    struct Held
    {
        Ref ref;
        quint32 id;
    };

    void release();
    QString listenForPresses();
    void onPressed(const QString &component, const QString &action, qlonglong timestamp);

    QDBusConnection m_bus;
    std::unique_ptr<KGlobalAccelProxy> m_service;
    std::unique_ptr<KGlobalAccelComponentProxy> m_component;
    std::optional<Held> m_held;
    Ref m_nextRef = 1;
};

} // namespace lumeno
