#pragma once

#include "../Desktop.h"

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <optional>

namespace lumeno::ScreenshotReply {

// The desktop's picture from a Screenshot portal, or why there is none (a phrase for one line).
struct Picture
{
    std::optional<QImage> image;
    QString why;
};

// Reads the answer of the portal's Request: its response code (0 success, 1 refused by the user,
// 2 failed otherwise) and its results. A success's file is read into memory and then removed,
// also when it holds no image; a uri that is not a local file is left alone.
Picture read(uint response, const QVariantMap &results);

// The answer when the portal gave none in time.
Picture noAnswer(std::chrono::milliseconds waited);

// Cuts a picture of the whole layout into one image per screen of `asked`: each screen's frame
// size times its device pixel ratio in device pixels, with that ratio set. `all` are every
// screen of the layout the picture covers, whose bounding box it shows at one scale (on sway the
// largest output scale). A picture whose size fits that box at no scale is refused.
DesktopGrab cutPerScreen(const QImage &whole, const QList<DesktopScreen> &all,
                         const QList<DesktopScreen> &asked);

} // namespace lumeno::ScreenshotReply
