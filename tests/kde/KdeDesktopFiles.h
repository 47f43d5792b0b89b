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

// A desktop file of the session's user for this program that lets KWin grant it its
// screenshot, as the package's desktop file does for the installed lumeno-ocr.
inline bool grantKWinScreenshot(const QString &name, const QString &program)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    QDir().mkpath(folder);
    QFile file(folder + "/" + name + ".desktop");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                              "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n")
                   .arg(name, QFileInfo(program).canonicalFilePath())
                   .toUtf8());
    return file.flush();
}

} // namespace lumeno::test
