/*
 * Frames and unframes sway's IPC messages, runs one blocking request on a fresh socket, and keeps
 * a long-lived subscription that follows which workspace each output shows. request() writes a
 * single frame, then feeds what arrives through takeMessage until a message of the request's type
 * comes, the deadline passes or the bytes stop looking like IPC. SwayWorkspaceWatch reads the
 * shown workspaces once on connecting, then subscribes. Each workspace event updates its map
 * through follow(), which falls back to a fresh GET_WORKSPACES request on another connection. The
 * change signal goes out at most once per batch of bytes read.
 */
#include "SwayIpc.h"

#include "SwayTree.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <cstring>

namespace lumeno {

namespace SwayIpc {

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
// sizeof counts the terminating nul, so the magic is 6 bytes and a header is 6 + 4 + 4 = 14 bytes.
constexpr qsizetype kHeaderSize = kMagicSize + 2 * qsizetype(sizeof(quint32));
// A tree of many windows is a few hundred KiB; far more is no reply of sway's.
constexpr quint32 kLargestPayload = 64 * 1024 * 1024;

// Callers make sure four bytes exist at `at`; memcpy reads them whatever their alignment, in the
// machine's byte order.
quint32 numberAt(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return value;
}

// Clamped at zero so an expired deadline makes later waits return at once rather than pass a
// negative timeout, which Qt's waits read as no timeout.
int remainingMs(const QDeadlineTimer &deadline)
{
    return int(std::max<qint64>(deadline.remainingTime(), 0));
}

} // namespace

// For Subscribe with ["workspace"] (13 bytes) this gives the 14-byte header followed by the
// payload, 27 bytes in all.
QByteArray frame(quint32 type, const QByteArray &payload)
{
    const auto length = quint32(payload.size());
    QByteArray bytes(kMagic, kMagicSize);
    bytes.append(reinterpret_cast<const char *>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char *>(&type), sizeof type);
    return bytes + payload;
}

std::optional<Message> takeMessage(QByteArray &buffer, bool &bad)
{
    // Only the bytes present are compared, so a header that has begun correctly, or an empty
    // buffer, is not bad yet.
    bad = std::memcmp(buffer.constData(), kMagic, size_t(std::min(buffer.size(), kMagicSize))) != 0;
    if (bad || buffer.size() < kHeaderSize)
        return std::nullopt;
    const quint32 length = numberAt(buffer, kMagicSize);
    // A length past the cap is taken as garbage rather than waited for.
    if (length > kLargestPayload) {
        bad = true;
        return std::nullopt;
    }
    if (buffer.size() < kHeaderSize + qsizetype(length))
        return std::nullopt;
    // The type sits after the magic and the length (offset 10); the payload starts at 14.
    Message message{numberAt(buffer, kMagicSize + 4), buffer.mid(kHeaderSize, length)};
    // Dropping the message lets the caller's loop find the next one already in the buffer.
    buffer.remove(0, kHeaderSize + length);
    return message;
}

Reply request(const QString &socketPath, quint32 type, const QByteArray &payload,
              std::chrono::milliseconds wait)
{
    // One deadline covers connecting, writing and reading together.
    const QDeadlineTimer deadline(wait);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return {std::nullopt, QStringLiteral("sway's socket does not answer")};
    socket.write(frame(type, payload));
    socket.waitForBytesWritten(remainingMs(deadline));
    QByteArray buffer;
    bool bad = false;
    while (socket.waitForReadyRead(remainingMs(deadline))) {
        buffer += socket.readAll();
        // Messages of another type are skipped, and the loop drains every whole message before
        // `bad` is checked.
        while (std::optional<Message> message = takeMessage(buffer, bad)) {
            if (message->type == type)
                return {std::move(message->payload), {}};
        }
        if (bad)
            return {std::nullopt, QStringLiteral("sway's reply is not its IPC")};
    }
    return {std::nullopt, QStringLiteral("sway did not answer within %1 ms").arg(wait.count())};
}

} // namespace SwayIpc

// Connecting is asynchronous; nothing is read or subscribed until sway accepts.
SwayWorkspaceWatch::SwayWorkspaceWatch(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_socket(new QLocalSocket(this))
{
    connect(m_socket, &QLocalSocket::readyRead, this, &SwayWorkspaceWatch::readEvents);
    connect(m_socket, &QLocalSocket::connected, this, [this] {
        // The map is read before subscribing, on a blocking connection of its own, for up to 500
        // ms.
        m_shown = readShown();
        m_socket->write(SwayIpc::frame(SwayIpc::Subscribe, R"(["workspace"])"));
    });
    m_socket->connectToServer(m_socketPath);
}

void SwayWorkspaceWatch::readEvents()
{
    // A read may end inside a message; the remainder waits in m_buffer for the next read.
    m_buffer += m_socket->readAll();
    bool bad = false;
    bool changed = false;
    while (std::optional<SwayIpc::Message> message = SwayIpc::takeMessage(m_buffer, bad)) {
        // follow() is called before `|| changed` so that every event updates m_shown, even once a
        // change has been found.
        if (message->type == SwayIpc::WorkspaceEvent)
            changed = follow(message->payload) || changed;
    }
    // The buffer cannot be resynchronised, so the connection is dropped and the watch stops
    // without a word.
    if (bad)
        m_socket->abort();
    if (changed)
        emit shownWorkspacesChanged();
}

bool SwayWorkspaceWatch::follow(const QByteArray &event)
{
    // Works on a copy so that m_shown stays intact for the comparison below.
    std::optional<QHash<QString, QString>> shown = m_shown;
    // A focus event with a known map changes one output's entry; any other event, or no map yet,
    // reads the whole list again.
    if (const auto focused = SwayTree::focusedWorkspace(event); focused && shown)
        shown->insert(focused->output, focused->name);
    else
        shown = readShown();
    // A failed read or an unchanged map leaves m_shown as it is.
    if (!shown || shown == m_shown)
        return false;
    // The first map ever read is stored but reports no change, since there is nothing earlier to
    // differ from.
    const bool known = m_shown.has_value();
    m_shown = std::move(shown);
    return known;
}

std::optional<QHash<QString, QString>> SwayWorkspaceWatch::readShown() const
{
    using namespace std::chrono_literals;
    const SwayIpc::Reply reply = SwayIpc::request(m_socketPath, SwayIpc::GetWorkspaces, {}, 500ms);
    return reply.payload ? SwayTree::shownWorkspaces(*reply.payload) : std::nullopt;
}

} // namespace lumeno
