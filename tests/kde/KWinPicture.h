#pragma once

#include "wayland/KWinScreenShot.h"

#include <QDBusConnection>
#include <QImage>
#include <QTest>
#include <optional>

namespace lumeno::test {

// What KWin shows now, through its screenshot (a desktop file must grant it to the test, see
// KdeDesktopFiles.h); a null image when KWin gave none.
inline QImage desktopPicture()
{
    KWinScreenShot kwin(QDBusConnection::sessionBus());
    std::optional<QImage> picture;
    bool answered = false;
    kwin.captureWorkspace([&](ScreenshotReply::Picture answer) {
        picture = std::move(answer.image);
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 20000) || !picture)
        return {};
    return *picture;
}

} // namespace lumeno::test
