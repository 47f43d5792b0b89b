#pragma once

#include "ScreenshotReply.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class KWinScreenShot2Proxy;

namespace lumeno {

// KDE Plasma's own screenshot, the one KDE's screenshot tools take: KWin's
// org.kde.KWin.ScreenShot2, which KWin grants to programs whose desktop file lists it under
// X-KDE-DBUS-Restricted-Interfaces (the package's does). The picture comes as raw pixels over
// a pipe, read off the main thread: no file at all.
class KWinScreenShot : public QObject
{
    Q_OBJECT

public:
    // The whole workspace (every screen, the layout's bounding box) in device pixels, with
    // KWin's scale as its device pixel ratio; or why there is none.
    using Picture = ScreenshotReply::Picture;
    using Done = std::function<void(Picture)>;

    // KWin's answer may take this long before it counts as a refusal.
    static constexpr int kTimeoutMs = 5000;

    explicit KWinScreenShot(const QDBusConnection &bus, QObject *parent = nullptr);
    ~KWinScreenShot() override;

    // `done` is called exactly once, on the main thread, unless this object is destroyed first.
    // Several captures may run at once.
    void captureWorkspace(Done done);

    // The picture of a reply's layout (type "raw", width, height, stride, format, scale) and the
    // pixels read from the pipe; nothing when they do not fit together, whatever the numbers.
    static std::optional<QImage> imageFromRaw(const QVariantMap &results, QByteArray pixels);

private:
    std::unique_ptr<KWinScreenShot2Proxy> m_kwin;
};

} // namespace lumeno
