#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

namespace lumeno::test {

// The path of the running test program, as KWin reads it from /proc.
inline QString thisProgram()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// A desktop file of the session's user for this program, with one more line of grants; KWin
// finds it by the program's path when the program asks for what the line names.
inline bool writeGrantingDesktopFile(const QString &name, const QString &program,
                                     const QString &grant)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    QDir().mkpath(folder);
    QFile file(folder + "/" + name + ".desktop");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n%3\n")
                   .arg(name, QFileInfo(program).canonicalFilePath(), grant)
                   .toUtf8());
    return file.flush();
}

// Lets KWin grant the program its screenshot, as the package's desktop file does for the
// installed lumeno-ocr.
inline bool grantKWinScreenshot(const QString &name, const QString &program)
{
    return writeGrantingDesktopFile(
        name, program, QStringLiteral("X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2"));
}

// Lets KWin offer the program its fake input devices, a Wayland interface it keeps from every
// program whose desktop file does not ask for it (and whose executable is not the one the file
// names).
inline bool grantKWinFakeInput(const QString &name, const QString &program)
{
    return writeGrantingDesktopFile(
        name, program, QStringLiteral("X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input"));
}

} // namespace lumeno::test
