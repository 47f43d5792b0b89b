#pragma once

#include "../Desktop.h"

namespace lumeno::WaylandScreens {

// On Wayland Qt places each screen in the compositor's layout, in layout points (y down), the
// space sway's tree gives window rectangles in. A screen's native pixels are its own device
// pixels, counted from a native origin at its layout corner times the largest device pixel ratio
// of all screens: a screen's native area (its size in points times its own ratio) then lies
// inside its layout rectangle scaled by that largest ratio, so no two screens' native areas
// overlap, whatever their ratios.

// `qtScreens` as QtScreens gives them (nativeOrigin = the layout corner), with native origins as
// above.
QList<DesktopScreen> withNativeOrigins(QList<DesktopScreen> qtScreens);

// A rectangle in layout points as native pixels of the screen that holds its centre, or of the
// nearest one; unchanged without screens. `qtScreens` as QtScreens gives them.
QRectF layoutToNative(const QRectF &layout, const QList<DesktopScreen> &qtScreens);

} // namespace lumeno::WaylandScreens
