#pragma once

#include <QString>
#include <ostream>

// GoogleTest finds a printer by argument-dependent lookup, so the one for QString, a type of the
// global namespace, has to live there too. Without it a failure shows a QString as its bytes.

// Readable failure messages for Qt text: what is not printable ASCII shows as its UTF-16 code,
// so that a no-break space or a line separator cannot pass for the character it looks like.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"';
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            *out << char(c.unicode());
        else
            *out << QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toStdString();
    }
    *out << '"';
}
