#pragma once

#include <QLabel>

namespace lumeno::e2e {

// A window of black text on white that OCR must read, of a fixed size (sway floats such a
// window in the middle of its output).
class TextWindow : public QLabel
{
public:
    static inline const QString kText = QStringLiteral("HELLO LUMENO 2026");

    explicit TextWindow(const QString &title) : QLabel(kText)
    {
        setWindowTitle(title);
        QFont big = font();
        big.setPixelSize(56);
        big.setBold(true);
        setFont(big);
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("QLabel { background: white; color: black; }"));
        setFixedSize(760, 200);
    }
};

} // namespace lumeno::e2e
