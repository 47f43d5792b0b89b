#pragma once

#include <QString>
#include <QStringList>

namespace lumeno {

// Whether $XDG_CURRENT_DESKTOP (a colon-separated list: "KDE", "ubuntu:GNOME") names KDE Plasma,
// whose own services (shortcuts, KWin's screenshot) the program then uses.
inline bool isKdePlasma(const QString &currentDesktop)
{
    return currentDesktop.split(QLatin1Char(':'))
        .contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

} // namespace lumeno
