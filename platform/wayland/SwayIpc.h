#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class QLocalSocket;

namespace lumeno {

// sway's IPC (i3's binary protocol) over the unix socket $SWAYSOCK names: each message is
// "i3-ipc", a payload length and a message type (both 32-bit, in the machine's byte order), then
// the payload; replies answer with the request's type, events have the top bit set.
namespace SwayIpc {

enum Type : quint32
{
    GetWorkspaces = 1,
    Subscribe = 2,
    GetTree = 4,
    WorkspaceEvent = 0x80000000,
};

QByteArray frame(quint32 type, const QByteArray &payload);

struct Message
{
    quint32 type = 0;
    QByteArray payload;
};

// Takes one whole message off the front of `buffer`; nothing while it is not all there.
// `bad` is set when the buffer does not start like a message at all.
std::optional<Message> takeMessage(QByteArray &buffer, bool &bad);

struct Reply
{
    std::optional<QByteArray> payload;
    QString why;
};

// One request on a connection of its own, waited for at most `wait` in all.
Reply request(const QString &socketPath, quint32 type, const QByteArray &payload,
              std::chrono::milliseconds wait);

} // namespace SwayIpc

// Tells when sway shows another workspace on an output: subscribed to sway's workspace events on
// a connection of its own, it follows which workspace each output shows, event by event (a focus
// event names the workspace its output shows from then on; after any other the list is asked
// for). Focus moving between workspaces that are all shown already (as it does when the
// capture's panels open on several outputs) changes nothing. Gives up quietly when sway goes.
class SwayWorkspaceWatch : public QObject
{
    Q_OBJECT

public:
    explicit SwayWorkspaceWatch(QString socketPath, QObject *parent = nullptr);

signals:
    void shownWorkspacesChanged();

private:
    void readEvents();
    // Whether the event changes what an output shows; m_shown is as it is after the event.
    bool follow(const QByteArray &event);
    std::optional<QHash<QString, QString>> readShown() const;

    QString m_socketPath;
    QLocalSocket *m_socket;
    QByteArray m_buffer;
    // Output name to the name of the workspace it shows.
    std::optional<QHash<QString, QString>> m_shown;
};

} // namespace lumeno
