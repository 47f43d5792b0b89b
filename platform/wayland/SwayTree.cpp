#include "SwayTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumeno::SwayTree {

namespace {

enum class Place
{
    Tiled,
    Floating,
    Fullscreen
};

// Where a window lies in sway's stacking: fullscreen over floating over tiled.
struct Stacking
{
    QList<QRectF> fullscreen;
    QList<QRectF> floating;
    QList<QRectF> tiled;

    QList<QRectF> &at(Place place)
    {
        return place == Place::Fullscreen ? fullscreen
               : place == Place::Floating ? floating
                                          : tiled;
    }
};

QRectF rectOf(const QJsonObject &object)
{
    return QRectF(object.value(QLatin1String("x")).toDouble(),
                  object.value(QLatin1String("y")).toDouble(),
                  object.value(QLatin1String("width")).toDouble(),
                  object.value(QLatin1String("height")).toDouble());
}

// sway's "rect" leaves out the title bar, which "deco_rect" gives (relative to the parent, one
// per window, all of a stacked parent's bars above each of its windows); the window as the user
// sees it has its bar on top.
QRectF seenRect(const QJsonObject &node, const QString &parentLayout, qsizetype siblings)
{
    const QRectF rect = rectOf(node.value(QLatin1String("rect")).toObject());
    const qreal bar = rectOf(node.value(QLatin1String("deco_rect")).toObject()).height();
    const qsizetype bars = parentLayout == QLatin1String("stacked") ? siblings : 1;
    return rect.adjusted(0, -bar * qreal(bars), 0, 0);
}

// Walks one container and what it holds; `place` is where its nearest placed ancestor lies.
void walk(const QJsonObject &node, Place place, const QString &parentLayout, qsizetype siblings,
          Stacking &out)
{
    if (node.value(QLatin1String("fullscreen_mode")).toInt() > 0 &&
        node.value(QLatin1String("type")).toString() != QLatin1String("workspace"))
        place = Place::Fullscreen;
    // Only views carry "visible"; split containers only hold them.
    if (node.value(QLatin1String("visible")).toBool())
        out.at(place).append(seenRect(node, parentLayout, siblings));
    const QString layout = node.value(QLatin1String("layout")).toString();
    const QJsonArray tiled = node.value(QLatin1String("nodes")).toArray();
    for (const QJsonValue &child : tiled)
        walk(child.toObject(), place, layout, tiled.size(), out);
    // Each floating container's windows in front of the earlier ones': walked backwards and
    // gathered front first.
    const QJsonArray floating = node.value(QLatin1String("floating_nodes")).toArray();
    for (qsizetype i = floating.size(); i-- > 0;) {
        Stacking inner;
        const Place floatingPlace = place == Place::Fullscreen ? place : Place::Floating;
        walk(floating.at(i).toObject(), floatingPlace, layout, floating.size(), inner);
        out.fullscreen += inner.fullscreen;
        out.floating += inner.floating;
    }
}

} // namespace

std::optional<QList<QRectF>> visibleWindows(const QByteArray &tree)
{
    const QJsonDocument document = QJsonDocument::fromJson(tree);
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("type")).toString() != QLatin1String("root"))
        return std::nullopt;
    // sway draws the floating windows of later outputs over those of earlier ones.
    Stacking all;
    const QJsonArray outputs = root.value(QLatin1String("nodes")).toArray();
    for (qsizetype i = outputs.size(); i-- > 0;) {
        Stacking output;
        walk(outputs.at(i).toObject(), Place::Tiled, {}, outputs.size(), output);
        all.fullscreen += output.fullscreen;
        all.floating += output.floating;
        all.tiled = output.tiled + all.tiled;
    }
    return all.fullscreen + all.floating + all.tiled;
}

std::optional<QHash<QString, QString>> shownWorkspaces(const QByteArray &workspaces)
{
    const QJsonDocument document = QJsonDocument::fromJson(workspaces);
    if (!document.isArray())
        return std::nullopt;
    QHash<QString, QString> shown;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject workspace = value.toObject();
        if (workspace.value(QLatin1String("visible")).toBool())
            shown.insert(workspace.value(QLatin1String("output")).toString(),
                         workspace.value(QLatin1String("name")).toString());
    }
    return shown;
}

std::optional<Workspace> focusedWorkspace(const QByteArray &event)
{
    const QJsonObject object = QJsonDocument::fromJson(event).object();
    const QJsonObject current = object.value(QLatin1String("current")).toObject();
    if (object.value(QLatin1String("change")).toString() != QLatin1String("focus") ||
        !current.value(QLatin1String("output")).isString())
        return std::nullopt;
    return Workspace{current.value(QLatin1String("output")).toString(),
                     current.value(QLatin1String("name")).toString()};
}

} // namespace lumeno::SwayTree
