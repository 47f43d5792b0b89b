/*
 * Carries capture requests over a local socket. The running program listens, answers each line
 * "capture" with "ok" and then emits captureRequested. send connects, retrying while nobody
 * listens, writes the line and reads the answer. Each accepted socket gets a readyRead handler
 * that reads one line and then disconnects; data past the length limit with no line end aborts the
 * connection. The asker blocks on socket waits bounded by deadlines rather than running an event
 * loop.
 */
#include "CaptureRequests.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace lumeno {

namespace {

const QByteArray kRequest = QByteArrayLiteral("capture");
const QByteArray kAnswer = QByteArrayLiteral("ok");
// Longer than any request: more than this without a line end is no request of ours.
constexpr qint64 kLongestLine = 64;
constexpr int kRetryPauseMs = 50;

int remainingMs(const QDeadlineTimer &deadline)
{
    // A negative remaining time becomes 0, so an expired deadline makes the next wait return at
    // once instead of waiting without bound.
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

CaptureRequests::Sent readAnswer(QLocalSocket &socket, const QDeadlineTimer &deadline)
{
    using Delivery = CaptureRequests::Delivery;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired())
            return {Delivery::Failed, QStringLiteral("no answer in time")};
        // A wait that times out ends the exchange only once the peer has gone; while still
        // connected, the loop comes round and the deadline check ends it.
        if (!socket.waitForReadyRead(remainingMs(deadline)) && !socket.canReadLine()) {
            if (socket.state() != QLocalSocket::ConnectedState)
                return {Delivery::Failed, QStringLiteral("it closed the connection unanswered")};
        }
    }
    // Trimming drops the line end, so only "ok" itself is accepted.
    if (socket.readLine(kLongestLine).trimmed() != kAnswer)
        return {Delivery::Failed, QStringLiteral("it gave an answer that is not ours")};
    return {Delivery::Accepted, {}};
}

} // namespace

CaptureRequests::CaptureRequests(QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this))
{
    // The runtime folder is the user's alone already; the socket's own mode keeps others out
    // wherever it lives.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // Drains every pending connection, since one signal may stand for several.
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

Result CaptureRequests::listen(const QString &path)
{
    QLocalServer::removeServer(path);
    if (!m_server->listen(path))
        return Result::failure(m_server->errorString());
    return Result::success();
}

void CaptureRequests::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            // With no line end yet, the handler waits for more data unless more than the limit is
            // already buffered, which drops the peer.
            if (socket->bytesAvailable() > kLongestLine) {
                socket->abort();
                socket->deleteLater();
            }
            return;
        }
        // Any other line is dropped unanswered, so the asker reports that the connection closed
        // without an answer.
        const bool capture = socket->readLine(kLongestLine + 1).trimmed() == kRequest;
        if (capture) {
            socket->write(kAnswer + '\n');
            socket->flush();
        }
        socket->disconnectFromServer();
        // Emitted only after the answer is flushed, so the asker learns of delivery however long
        // the capture takes.
        if (capture)
            emit captureRequested();
    });
}

CaptureRequests::Sent CaptureRequests::send(const QString &path, std::chrono::milliseconds timeout,
                                            std::chrono::milliseconds waitForListener)
{
    const QDeadlineTimer listenerDeadline(waitForListener);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(timeout.count())))
            break;
        const QLocalSocket::LocalSocketError error = socket.error();
        // Only a missing or refusing socket counts as nobody listening; any other error fails at
        // once.
        if (error != QLocalSocket::ServerNotFoundError &&
            error != QLocalSocket::ConnectionRefusedError)
            return {Delivery::Failed, socket.errorString()};
        if (listenerDeadline.hasExpired())
            return {Delivery::NobodyListens, socket.errorString()};
        // With the default zero waitForListener the deadline has already passed, so a single
        // failed attempt returns NobodyListens.
        QThread::msleep(kRetryPauseMs);
    }
    // The answer deadline starts after connecting, so the retries do not eat into it.
    const QDeadlineTimer deadline(timeout);
    socket.write(kRequest + '\n');
    if (!socket.waitForBytesWritten(remainingMs(deadline)))
        return {Delivery::Failed, socket.errorString()};
    return readAnswer(socket, deadline);
}

} // namespace lumeno
