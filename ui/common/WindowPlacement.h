#pragma once

class QWidget;

namespace lumeno {

// Whether the desktop alone places the program's windows. A Wayland client can neither learn nor
// set where its windows are on the screen: the compositor places each one, and a move() there
// would only give Qt a position that is not true.
bool desktopPlacesWindows();

// Moves a window that is not shown yet to the middle of the available area of the screen under
// the mouse, where the user's attention is (the primary screen when the mouse is on none). Where
// the desktop places windows, it is left to the desktop.
void centreOnScreenUnderMouse(QWidget *window);

} // namespace lumeno
