/*
 * Listens on a Unix socket in its temporary folder. One thread accepts connections, and one per
 * connection reads i3-ipc messages and writes the answer for each type. A connection that sent
 * type 2 becomes a subscriber for sendWorkspaceEvent. Shared lists sit behind m_mutex, and the
 * destructor's shutdowns wake the blocked threads before they are joined.
 */
#include "FakeSway.h"

#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumeno::test {

namespace {

constexpr char kMagic[] = "i3-ipc";
// The magic, then a 4-byte length and a 4-byte type, both copied in host byte order.
constexpr size_t kHeader = 6 + 8;
// The type every event is sent with.
constexpr quint32 kEvent = 0x80000000;

// False on end of stream or error, including a stream that ends mid-message.
bool readAll(int fd, char *into, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size);
        if (got <= 0)
            return false;
        into += got;
        size -= size_t(got);
    }
    return true;
}

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (put <= 0)
            return;
        done += put;
    }
}

// A 17-byte payload gives 31 bytes: the magic at 0, length 17 at 6, the type at 10 and the payload
// from 14.
QByteArray message(quint32 type, const QByteArray &payload)
{
    QByteArray bytes(kHeader, '\0');
    const auto length = quint32(payload.size());
    std::memcpy(bytes.data(), kMagic, 6);
    std::memcpy(bytes.data() + 6, &length, 4);
    std::memcpy(bytes.data() + 10, &type, 4);
    return bytes + payload;
}

} // namespace

FakeSway::FakeSway(QByteArray tree, QByteArray workspaces)
    : m_path(m_dir.filePath(QStringLiteral("sway-ipc.sock"))), m_tree(std::move(tree)),
      m_workspaces(std::move(workspaces))
{
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = m_path.toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0)
        qFatal("FakeSway cannot listen at %s", path.constData());
    m_acceptor = std::thread([this] { acceptLoop(); });
}

FakeSway::~FakeSway()
{
    ::shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    {
        const std::lock_guard lock(m_mutex);
        // Shutdown makes each blocked read return, which ends serve. The descriptors are closed
        // only after the joins, so no thread reads a reused number.
        for (int fd : m_connections)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &thread : m_threads)
        thread.join();
    for (int fd : m_connections)
        ::close(fd);
    ::close(m_listener);
}

void FakeSway::setWorkspaces(QByteArray workspaces)
{
    const std::lock_guard lock(m_mutex);
    m_workspaces = std::move(workspaces);
}

void FakeSway::sendWorkspaceEvent(const QByteArray &payload)
{
    const std::lock_guard lock(m_mutex);
    for (int fd : m_subscribers)
        writeAll(fd, message(kEvent, payload));
}

int FakeSway::subscribers() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_subscribers.size());
}

void FakeSway::acceptLoop()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const std::lock_guard lock(m_mutex);
        m_connections.push_back(fd);
        m_threads.emplace_back([this, fd] { serve(fd); });
    }
}

void FakeSway::serve(int fd)
{
    char header[kHeader];
    // A header with the wrong magic ends this connection's loop.
    while (readAll(fd, header, kHeader) && std::memcmp(header, kMagic, 6) == 0) {
        quint32 length = 0, type = 0;
        std::memcpy(&length, header + 6, 4);
        std::memcpy(&type, header + 10, 4);
        QByteArray payload(length, '\0');
        if (!readAll(fd, payload.data(), length))
            return;
        // The payload is still read, so the next header lines up; a silent SUBSCRIBE adds no
        // subscriber.
        if (m_silent)
            continue;
        const QByteArray reply = message(type, answer(type));
        // Seven bytes, then the rest 20 ms later, so the reader first sees a partial header.
        writeAll(fd, reply.first(kHeader / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writeAll(fd, reply.sliced(kHeader / 2));
        // Events only after the subscription's reply, as sway sends them.
        if (type == 2) {
            const std::lock_guard lock(m_mutex);
            m_subscribers.push_back(fd);
        }
    }
}

QByteArray FakeSway::answer(quint32 type)
{
    const std::lock_guard lock(m_mutex);
    switch (type) {
    case 1:
        ++m_workspaceRequests;
        return m_workspaces;
    case 2:
        return R"({"success": true})";
    case 4:
        return m_tree;
    // Any other type is answered with failure.
    default:
        return R"({"success": false})";
    }
}

} // namespace lumeno::test
