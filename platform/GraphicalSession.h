#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lumeno {

// Whether the program can open a window at all. Qt ends a program that finds no display server
// in an abort, after lines about its plugins that tell a user nothing: this is asked first, before
// the application object is made.
namespace GraphicalSession {

// The line to tell the user when no X11 or Wayland display server that Qt would try for this
// program answers; nothing when one does, or when Qt is told to run on a platform that needs
// none (offscreen, vnc, linuxfb...), which is then Qt's own business. `arguments` are the
// program's own, Qt's options among them (-platform, -display), which win over the environment
// as they do in Qt.
std::optional<QString> missing(const QStringList &arguments);

} // namespace GraphicalSession

} // namespace lumeno
