#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace lumeno::SwayTree {

// The windows a user sees on sway, front to back, from GET_TREE's reply: those sway itself marks
// visible (on a shown workspace, not behind a fullscreen window, not on a hidden tab), fullscreen
// ones first, then the floating ones (the later in sway's list the nearer the front), then the
// tiled ones. Each is its rectangle in layout points (the compositor's global coordinates, y down),
// border and title bar included. Nothing when the reply is not sway's tree.
std::optional<QList<QRectF>> visibleWindows(const QByteArray &tree);

// The workspace each output shows now (output name to workspace name), from GET_WORKSPACES's
// reply; nothing when the reply is not a list of workspaces.
std::optional<QHash<QString, QString>> shownWorkspaces(const QByteArray &workspaces);

struct Workspace
{
    QString output;
    QString name;
};

// The workspace a "focus" workspace event moved to, which its output shows from then on;
// nothing for other events.
std::optional<Workspace> focusedWorkspace(const QByteArray &event);

} // namespace lumeno::SwayTree
