#pragma once

#include "InputHelper.h"

#include <QPoint>
#include <QString>

namespace lumeno::test {

// The mouse and keyboard of a headless KWin, through the wayland-fake-input helper (see
// tests/support/wayland/fake_input.cpp); KWin lets the helper in only when a desktop file names
// it (grantKWinFakeInput). One device for the object's life: make it before the program under
// test shows the windows it is to reach. Each action returns once KWin has taken it in; where
// its events go then is KWin's business, as for a real device.
class FakeInput
{
public:
    // Starts the helper at this path and waits for its device; false with error() otherwise.
    bool start(const QString &helper);

    // Positions in KWin's global logical coordinates.
    bool click(const QPoint &at);
    // Keys joined by "+", pressed in order and released in reverse: xkb keysym names, with ctrl,
    // alt, shift and super for the modifiers ("ctrl+alt+k", "Escape").
    bool key(const QString &combination);

    const QString &error() const { return m_helper.error(); }

private:
    InputHelper m_helper;
};

} // namespace lumeno::test
