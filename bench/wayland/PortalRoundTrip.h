#pragma once

#include "BenchClock.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <optional>

namespace lumeno::bench {

// The desktop's Screenshot portal asked directly, as the program asks it: one non-interactive
// request with a handle token, its Response awaited, and the file it names read, removed and
// decoded by the program's own code.
class PortalRoundTrip : public QObject
{
    Q_OBJECT

public:
    struct Times
    {
        bool ok = false;
        QString why;
        double answered = 0; // ms from the call to the Response signal
        double loaded = 0;   // ms from the call to the picture decoded
        QImage picture;
    };
    Times take(std::chrono::milliseconds timeout);

private slots:
    void response(uint code, const QVariantMap &results);

private:
    std::optional<uint> m_code;
    QVariantMap m_results;
    BenchClock::Clock::time_point m_answeredAt;
    int m_requests = 0;
};

} // namespace lumeno::bench
