/*
 * Drives the headless sway session for the tests: sway's state comes from running swaymsg and
 * turning its JSON into SwayOutput and SwayWindow values, pointer input goes as text commands to a
 * helper process, and wtype, wl-paste and grim handle keys, the clipboard and pictures. The free
 * functions read what the session promised from environment variables. Nothing is cached, so each
 * query runs swaymsg again and every waitUntil poll sees fresh state. The constructor measures the
 * layout first, because the pointer helper is launched with its size and every pointer method
 * subtracts its top-left (m_origin). Pointer failures land in m_error, which isReady reads.
 */
#include "WaylandSession.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumeno::wayland {

namespace {

// Missing keys read as 0, so a node without this rectangle gives QRect(0, 0, 0, 0), an empty one.
QRect rectOf(const QJsonValue &value)
{
    const QJsonObject rect = value.toObject();
    return QRect(rect["x"].toInt(), rect["y"].toInt(), rect["width"].toInt(),
                 rect["height"].toInt());
}

// The views below this node, each with the output whose subtree holds it.
void collectWindows(const QJsonObject &node, QString output, std::vector<SwayWindow> &windows)
{
    // output is taken by value, so a name set at an output node reaches only that node's subtree
    // and its siblings keep their own.
    const QString type = node["type"].toString();
    if (type == QLatin1String("output"))
        output = node["name"].toString();
    // Only nodes with a pid are views; other containers are not listed but are still walked below.
    // Views under sway's internal __i3 output, which holds the scratchpad, are left out.
    if ((type == QLatin1String("con") || type == QLatin1String("floating_con")) &&
        node.contains("pid") && output != QLatin1String("__i3")) {
        const QRect rect = rectOf(node["rect"]);
        // window_rect is relative to the node's rect, hence the translation into layout
        // coordinates; the frame grows rect upward by the title bar's height, e.g. rect (0,30
        // 800x600) with a 30-pixel deco_rect gives frame (0,0 800x630).
        windows.push_back({node["pid"].toInteger(), node["app_id"].toString(),
                           node["name"].toString(), output, rect,
                           rectOf(node["window_rect"]).translated(rect.topLeft()),
                           rect.adjusted(0, -rectOf(node["deco_rect"]).height(), 0, 0),
                           node["fullscreen_mode"].toInt() == 1, node["visible"].toBool(),
                           node["focused"].toBool()});
    }
    // Tiled children are walked before floating ones, which fixes the order windows() reports.
    for (const char *children : {"nodes", "floating_nodes"})
        for (const QJsonValue &child : node[children].toArray())
            collectWindows(child.toObject(), output, windows);
}

// grim's -g form, "x,y wxh": QRect(1920, 0, 10, 5) becomes "1920,0 10x5".
QString geometry(const QRect &area)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

} // namespace

QString sessionProgram(const QString &name)
{
    const QString folder = qEnvironmentVariable("LUMENO_WAYLAND_BIN");
    // An unset variable yields an empty path rather than "/name".
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

QString artifactPath(const QString &name)
{
    const QString folder = qEnvironmentVariable("LUMENO_WAYLAND_ARTIFACTS");
    // Made on every call, so the folder exists before anything is saved there.
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

bool insideSession()
{
    // Both must be set: the program folder and sway's socket.
    return !qEnvironmentVariableIsEmpty("LUMENO_WAYLAND_BIN") &&
           !qEnvironmentVariableIsEmpty("SWAYSOCK");
}

int promisedOutputs()
{
    // 0 when the variable is unset or not a number.
    return qEnvironmentVariableIntValue("LUMENO_WAYLAND_OUTPUTS");
}

bool promisedSecondOutputAtScale2()
{
    // True only for exactly 1.
    return qEnvironmentVariableIntValue("LUMENO_WAYLAND_SCALE2") == 1;
}

QColor backgroundColour()
{
    // An invalid QColor when the variable is unset.
    return QColor(qEnvironmentVariable("LUMENO_WAYLAND_BACKGROUND"));
}

WaylandSession::WaylandSession()
{
    // Measured once; a layout that changes later does not move m_origin.
    const QRect box = layout();
    // No outputs: the pointer helper is never launched and isReady stays false.
    if (box.isEmpty()) {
        m_error = QStringLiteral("sway lists no outputs");
        return;
    }
    m_origin = box.topLeft();
    // The helper's extent is the layout's size, with positions counted from the layout's top-left.
    if (!m_pointer.launch(sessionProgram(QStringLiteral("wayland-virtual-pointer")),
                          {QString::number(box.width()), QString::number(box.height())}))
        m_error = m_pointer.error();
    // Answered once the device exists in the compositor.
    else
        pointer(QStringLiteral("sync"));
}

std::optional<QJsonValue> WaylandSession::swaymsg(const QStringList &arguments) const
{
    // -r asks for raw JSON; a failed run gives nothing.
    const auto answer = runForBytes(QStringLiteral("swaymsg"), QStringList{"-r"} + arguments);
    if (!answer)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*answer);
    // Only an array or an object counts as an answer; unparsable output gives a null document and
    // so nothing.
    if (document.isArray())
        return QJsonValue(document.array());
    if (document.isObject())
        return QJsonValue(document.object());
    return std::nullopt;
}

std::vector<SwayOutput> WaylandSession::outputs() const
{
    std::vector<SwayOutput> found;
    const auto answer = swaymsg({"-t", "get_outputs"});
    // A failed swaymsg becomes an undefined value whose array is empty, so the result is an empty
    // list, not an error.
    for (const QJsonValue &value : answer.value_or(QJsonValue()).toArray()) {
        const QJsonObject output = value.toObject();
        // Inactive outputs are skipped, so layout() covers only outputs in use.
        if (!output["active"].toBool())
            continue;
        const QJsonObject mode = output["current_mode"].toObject();
        found.push_back({output["name"].toString(), rectOf(output["rect"]),
                         output["scale"].toDouble(),
                         QSize(mode["width"].toInt(), mode["height"].toInt())});
    }
    return found;
}

std::optional<SwayOutput> WaylandSession::output(const QString &name) const
{
    // Runs swaymsg on each call; the first output with the name wins.
    for (const SwayOutput &candidate : outputs())
        if (candidate.name == name)
            return candidate;
    return std::nullopt;
}

QRect WaylandSession::layout() const
{
    QRect box;
    for (const SwayOutput &output : outputs())
        box |= output.rect;
    return box;
}

std::vector<SwayWindow> WaylandSession::windows() const
{
    std::vector<SwayWindow> found;
    // No tree means no windows; the walk starts with no output name until an output node sets one.
    if (const auto tree = swaymsg({"-t", "get_tree"}))
        collectWindows(tree->toObject(), QString(), found);
    return found;
}

std::vector<SwayWindow> WaylandSession::windowsOf(qint64 pid) const
{
    std::vector<SwayWindow> found;
    for (const SwayWindow &window : windows())
        if (window.pid == pid)
            found.push_back(window);
    return found;
}

bool WaylandSession::waitForFullscreenWindows(qint64 pid, int count,
                                              std::chrono::milliseconds timeout) const
{
    return waitUntil(
        [&] {
            const std::vector<SwayWindow> shown = windowsOf(pid);
            // count 0 passes here only with no windows; the loop below is then skipped and the
            // wait succeeds.
            if (int(shown.size()) != count)
                return false;
            QStringList covered;
            for (const SwayWindow &window : shown) {
                // Each window asks sway for its output again.
                const auto screen = output(window.output);
                // covered rejects two fullscreen windows on one output, e.g. count 2 with both on
                // HEADLESS-1 fails at the second.
                if (!window.fullscreen || !screen || window.rect != screen->rect ||
                    covered.contains(window.output))
                    return false;
                covered << window.output;
            }
            return true;
        },
        timeout);
}

bool WaylandSession::pointer(const QString &command)
{
    if (m_pointer.send(command))
        return true;
    // The helper's reason is kept, so isReady turns false after any failed command.
    m_error = m_pointer.error();
    return false;
}

bool WaylandSession::movePointer(const QPoint &to)
{
    // Layout to helper coordinates: with a layout starting at (-1920, 0), the point (0, 0) is sent
    // as (1920, 0).
    const QPoint at = to - m_origin;
    return pointer(QStringLiteral("move %1 %2").arg(at.x()).arg(at.y()));
}

bool WaylandSession::press(const QString &button)
{
    return pointer(QStringLiteral("press ") + button);
}

bool WaylandSession::release(const QString &button)
{
    return pointer(QStringLiteral("release ") + button);
}

bool WaylandSession::click(const QPoint &at, const QString &button)
{
    const QPoint local = at - m_origin;
    // One command moves and clicks, so no separate move is sent first.
    return pointer(QStringLiteral("click %1 %2 %3").arg(local.x()).arg(local.y()).arg(button));
}

bool WaylandSession::drag(const QPoint &from, const QPoint &to, int steps)
{
    const QPoint start = from - m_origin, end = to - m_origin;
    return pointer(QStringLiteral("drag %1 %2 %3 %4 %5")
                       .arg(start.x())
                       .arg(start.y())
                       .arg(end.x())
                       .arg(end.y())
                       .arg(steps));
}

// A virtual keyboard's first keys are lost while the seat is still gaining the keyboard it
// brings, so wtype waits before typing.
bool WaylandSession::key(const QString &name, const QStringList &modifiers) const
{
    // -s 400 is wtype's pause in milliseconds before typing.
    QStringList arguments{"-s", "400"};
    for (const QString &modifier : modifiers)
        arguments << "-M" << modifier;
    // Each modifier is pressed (-M) before the key and released (-m) after it, so the key is typed
    // with all of them held.
    arguments << "-k" << name;
    for (const QString &modifier : modifiers)
        arguments << "-m" << modifier;
    return run(QStringLiteral("wtype"), arguments).has_value();
}

bool WaylandSession::typeText(const QString &text) const
{
    // "--" ends the options, so text starting with '-' is typed, not parsed.
    return run(QStringLiteral("wtype"), {"-s", "400", "--", text}).has_value();
}

QStringList WaylandSession::clipboardTypes() const
{
    // A failed wl-paste gives an empty list.
    return run(QStringLiteral("wl-paste"), {"--list-types"})
        .value_or(QString())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::optional<QByteArray> WaylandSession::clipboardData(const QString &type) const
{
    return runForBytes(QStringLiteral("wl-paste"), {"--no-newline", "--type", type});
}

QImage WaylandSession::clipboardImage() const
{
    // Asking for a type the clipboard does not offer is avoided; a missing or undecodable PNG
    // gives a null image.
    if (!clipboardTypes().contains(QLatin1String("image/png")))
        return {};
    return QImage::fromData(clipboardData(QStringLiteral("image/png")).value_or(QByteArray()),
                            "PNG");
}

QImage WaylandSession::grab(const QRect &area, double scale) const
{
    QStringList arguments{"-s", QString::number(scale), "-t", "png"};
    // A null area adds no -g, so grim takes the whole layout.
    if (!area.isNull())
        arguments << "-g" << geometry(area);
    // "-" sends the PNG to standard output, read here as bytes.
    arguments << "-";
    return QImage::fromData(runForBytes(QStringLiteral("grim"), arguments).value_or(QByteArray()),
                            "PNG");
}

QImage WaylandSession::grabOutput(const QString &name) const
{
    const auto screen = output(name);
    if (!screen)
        return {};
    // At the output's own scale the picture is in its device pixels: a 1920x1080 output at scale 2
    // gives 3840x2160.
    return QImage::fromData(
        runForBytes(QStringLiteral("grim"),
                    {"-o", name, "-s", QString::number(screen->scale), "-t", "png", "-"})
            .value_or(QByteArray()),
        "PNG");
}

bool WaylandSession::saveScreenshot(const QString &name, const QRect &area, double scale) const
{
    const QImage picture = grab(area, scale);
    // No file is written when the grab failed.
    return !picture.isNull() && picture.save(artifactPath(name), "PNG");
}

} // namespace lumeno::wayland
