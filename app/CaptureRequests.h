#pragma once

#include "Result.h"

#include <QObject>
#include <QString>
#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace lumeno {

// How `lumeno-ocr --capture` asks the running program for a capture: through a local socket
// beside the single-instance lock, which only its user may connect to. A request is the line
// "capture"; the program answers "ok" once it has passed it on, so the asker knows it arrived.
class CaptureRequests : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kSocketName = "lumeno-ocr.socket";

    explicit CaptureRequests(QObject *parent = nullptr);

    // The running program's side: takes requests at the path from now on. Only the holder of the
    // single-instance lock may call it: a socket still at the path, left by a killed program, is
    // replaced.
    Result listen(const QString &path);

    enum class Delivery
    {
        Accepted,
        // No socket at the path, or one that nobody serves any more.
        NobodyListens,
        // Someone listens but did not take the request: `why` says how.
        Failed
    };
    struct Sent
    {
        Delivery delivery;
        QString why;
    };

    // The asker's side; blocks, with no event loop. While nobody listens it tries again until
    // `waitForListener` has passed (a program that has just started listens a moment later);
    // once connected it waits up to `timeout` for the answer.
    static Sent send(const QString &path, std::chrono::milliseconds timeout,
                     std::chrono::milliseconds waitForListener = {});

signals:
    void captureRequested();

private:
    void serve(QLocalSocket *socket);

    QLocalServer *m_server;
};

} // namespace lumeno
