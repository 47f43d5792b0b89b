/*
 * Sends one call to KWin's ScreenShot2 interface with the write end of a fresh pipe, then reads
 * the pixels on a thread of their own while the event loop takes the reply, and turns the two into
 * timings and a QImage. The constructor starts both halves. The caller polls finished() until the
 * reply and the pipe's end have both come or the deadline has passed, and then calls times(),
 * which hands the pipe's bytes on to the decoder and leaves them empty. The reader thread and the
 * event loop share only m_pipe, whose done flag is atomic and is stored after the other fields.
 */
#include "KWinShot.h"

#include "wayland/KWinScreenShot.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace lumeno::bench {

using Clock = BenchClock::Clock;

KWinShot::KWinShot(const QString &method, const QVariantList &arguments,
                   std::chrono::milliseconds timeout)
{
    int fds[2];
    // On failure the pipe counts as done and the call as answered, so finished() is true at once
    // and times() returns the reason before looking at anything else.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_why = QStringLiteral("no pipe");
        m_pipe.done = true;
        m_answeredAt = Clock::now();
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
        QStringLiteral("org.kde.KWin.ScreenShot2"), method);
    message.setArguments(arguments);
    message << QVariantMap{{QStringLiteral("native-resolution"), true},
                           {QStringLiteral("include-cursor"), false}};
    message << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    // The message holds its own copy of the write end, so the bench drops its copy here; the
    // reader sees end of file only once every copy, KWin's included, is closed.
    close(fds[1]);
    m_start = Clock::now();
    m_deadline = m_start + timeout;
    // The reader starts before the call goes out, so KWin's writes are drained as they come.
    m_reader = std::thread(readToEnd, fds[0], std::ref(m_pipe), m_deadline);
    m_watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message));
    QObject::connect(m_watcher, &QDBusPendingCallWatcher::finished, m_watcher, [this] {
        m_answeredAt = Clock::now();
        m_answer = m_watcher->reply();
        // With the sent message gone the pipe ends once KWin has written.
        std::exchange(m_watcher, nullptr)->deleteLater();
    });
}

KWinShot::~KWinShot()
{
    // Deleting a watcher that is still pending also drops its connection, so no late reply writes
    // into this destroyed object.
    delete m_watcher;
    if (m_reader.joinable())
        m_reader.join();
}

bool KWinShot::finished() const
{
    return (m_answeredAt && m_pipe.done) || Clock::now() >= m_deadline;
}

// Polls in steps of 100 ms, so the deadline is checked at least that often. A read of 0 means
// every write end has closed and the pipe is done; any other error marks it failed. At the
// deadline it stops with done still false, which times() reports as a picture that did not arrive.
void KWinShot::readToEnd(int fd, Pipe &pipe, Clock::time_point deadline)
{
    char chunk[1 << 16];
    while (Clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            pipe.bytes.append(chunk, n);
            continue;
        }
        // Interrupted or spurious wake-ups retry without ending the pipe.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        pipe.failed = n < 0;
        pipe.end = Clock::now();
        pipe.done = true;
        break;
    }
    close(fd);
}

KWinShot::Times KWinShot::times()
{
    Times times;
    times.start = m_start;
    times.why = m_why;
    if (!m_why.isEmpty())
        return times;
    // Checked in order: pipe creation, then the reply, then the pipe. Only the first failure is
    // reported.
    if (!m_answeredAt || m_answer.type() != QDBusMessage::ReplyMessage) {
        times.why = m_answeredAt ? QStringLiteral("KWin refused: ") + m_answer.errorMessage()
                                 : QStringLiteral("KWin did not answer");
        return times;
    }
    if (!m_pipe.done || m_pipe.failed) {
        times.why = QStringLiteral("KWin's picture did not arrive");
        return times;
    }
    times.answered = BenchClock::ms(m_start, *m_answeredAt);
    times.read = BenchClock::ms(m_start, m_pipe.end);
    // For example, an answer at 40 ms and the pipe's end at 55 ms give done 55: the picture needs
    // both.
    times.done = std::max(times.answered, times.read);
    // The reply's first argument is the map that describes the layout of the raw bytes.
    const QVariantMap results = qdbus_cast<QVariantMap>(m_answer.arguments().value(0));
    // Read as the program reads it.
    const std::optional<QImage> picture =
        KWinScreenShot::imageFromRaw(results, std::exchange(m_pipe.bytes, {}));
    times.ok = picture.has_value();
    if (picture)
        times.picture = *picture;
    else
        times.why = QStringLiteral("KWin's picture could not be read");
    return times;
}

} // namespace lumeno::bench
