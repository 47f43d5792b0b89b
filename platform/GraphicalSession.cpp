#include "GraphicalSession.h"

#include <wayland-client.h>
#include <xcb/xcb.h>

namespace lumeno::GraphicalSession {

namespace {

// The value after "-name" or "--name" (Qt takes both spellings); the last one counts.
std::optional<QString> optionValue(const QStringList &arguments, const QString &name)
{
    std::optional<QString> value;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1Char('-') + name || arguments[i] == QLatin1String("--") + name)
            value = arguments[++i];
    }
    return value;
}

struct Platforms
{
    bool x11 = false;
    bool wayland = false;
    // Any other, such as offscreen, which needs no display server.
    bool other = false;
};

// The platforms Qt tries, picked as Qt picks them: -platform, else $QT_QPA_PLATFORM (names
// separated by ";", each perhaps followed by ":" and its options), else X11, with Wayland tried
// first where the session says it is one.
Platforms platformsTried(const QStringList &arguments)
{
    const QString requested = optionValue(arguments, QStringLiteral("platform"))
                                  .value_or(qEnvironmentVariable("QT_QPA_PLATFORM"));
    Platforms platforms;
    if (requested.isEmpty()) {
        platforms.x11 = true;
        platforms.wayland = !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() ||
                            qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
        return platforms;
    }
    for (const QString &entry : requested.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        if (name == QLatin1String("xcb"))
            platforms.x11 = true;
        else if (name.startsWith(QLatin1String("wayland")))
            platforms.wayland = true;
        else
            platforms.other = true;
    }
    return platforms;
}

bool x11Answers(const QString &display)
{
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// $WAYLAND_DISPLAY, or wayland-0 without it, in $XDG_RUNTIME_DIR unless it is a path.
bool waylandAnswers(const QString &name)
{
    // Without the folder libwayland would only print an error line of its own.
    if (!name.startsWith(QLatin1Char('/')) && qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty())
        return false;
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    wl_display_disconnect(display);
    return true;
}

} // namespace

std::optional<QString> missing(const QStringList &arguments)
{
    const Platforms platforms = platformsTried(arguments);
    if (platforms.other)
        return std::nullopt;
    QStringList silent;
    if (platforms.x11) {
        const QString display = optionValue(arguments, QStringLiteral("display"))
                                    .value_or(qEnvironmentVariable("DISPLAY"));
        if (!display.isEmpty()) {
            if (x11Answers(display))
                return std::nullopt;
            silent << QStringLiteral("the X11 display \"%1\"").arg(display);
        }
    }
    if (platforms.wayland) {
        QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
        if (name.isEmpty())
            name = QStringLiteral("wayland-0");
        // A socket the compositor handed over is Qt's to take; a probe would use it up.
        if (qEnvironmentVariableIsSet("WAYLAND_SOCKET") || waylandAnswers(name))
            return std::nullopt;
        silent << QStringLiteral("the Wayland display \"%1\"").arg(name);
    }
    QString line =
        QStringLiteral("Lumeno OCR needs a graphical session (X11 or Wayland), and none was found");
    if (silent.isEmpty())
        return line + QLatin1Char('.');
    return line + QStringLiteral(": nothing answers on ") + silent.join(QStringLiteral(" or ")) +
           QLatin1Char('.');
}

} // namespace lumeno::GraphicalSession
