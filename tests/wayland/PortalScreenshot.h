#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <optional>

namespace lumeno::wayland {

using namespace std::chrono_literals;

// One non-interactive request to the desktop's Screenshot portal, answered on its Request
// object's Response signal. On sway the picture is of the whole layout at the greatest scale of
// the outputs: an output of a smaller scale is magnified there, its outermost ring of pixels
// blended with the transparent nothing around it.
struct PortalScreenshot
{
    uint response = 2; // 0 granted, 1 cancelled, 2 failed
    QString path;      // the picture's file, from the answer's uri
    QImage image;      // that file, loaded
    std::chrono::duration<double, std::milli> answered{}; // from the call to the Response signal
    std::chrono::duration<double, std::milli> loaded{};   // from the call to the picture decoded
};
// Nothing when the portal did not answer within the timeout. The picture's file is left for
// the test to look at and remove.
std::optional<PortalScreenshot> requestPortalScreenshot(std::chrono::milliseconds timeout = 10s);

} // namespace lumeno::wayland
