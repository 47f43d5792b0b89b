#pragma once

#include "BenchClock.h"

#include <QDBusMessage>
#include <QImage>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

class QDBusPendingCallWatcher;

namespace lumeno::bench {

// One call of KWin's own screenshot interface (org.kde.KWin.ScreenShot2) in flight, as KDE's
// screenshot tools and the program make it: the pixels written by KWin into a pipe passed with
// the call, their layout in the call's answer. The pipe is read on a thread of its own while the
// event loop takes the answer, so neither waits for the other. Several may be in flight at once.
class KWinShot
{
public:
    // Sends the call now: CaptureWorkspace with no more arguments, CaptureArea with x, y, width
    // and height. The screens' own resolution, no cursor.
    KWinShot(const QString &method, const QVariantList &arguments,
             std::chrono::milliseconds timeout);
    ~KWinShot();
    KWinShot(const KWinShot &) = delete;
    KWinShot &operator=(const KWinShot &) = delete;

    // The answer and the pipe's end have both come, or the time is up.
    bool finished() const;

    struct Times
    {
        bool ok = false;
        QString why;
        BenchClock::Clock::time_point start; // the call
        double answered = 0; // ms from the call to KWin's answer
        double read = 0;     // ms from the call to the pipe's end
        double done = 0;     // both: the picture and its layout in hand
        QImage picture;
    };
    // Once finished.
    Times times();

private:
    struct Pipe
    {
        QByteArray bytes;
        BenchClock::Clock::time_point end;
        std::atomic_bool done{false};
        bool failed = false;
    };
    static void readToEnd(int fd, Pipe &pipe, BenchClock::Clock::time_point deadline);

    BenchClock::Clock::time_point m_start;
    BenchClock::Clock::time_point m_deadline;
    Pipe m_pipe;
    std::thread m_reader;
    // Holds a copy of the pipe's write end until it is gone, so it goes as soon as KWin answers.
    QDBusPendingCallWatcher *m_watcher = nullptr;
    std::optional<BenchClock::Clock::time_point> m_answeredAt;
    QDBusMessage m_answer;
    QString m_why;
};

} // namespace lumeno::bench
