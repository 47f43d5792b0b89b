#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace lumeno::test {

// sway's IPC socket as sway serves it (i3's binary protocol), answering GET_TREE and
// GET_WORKSPACES with what the test set and SUBSCRIBE with success, and sending events to its
// subscribers. Serves from threads of its own, so that the code under test may block on it.
// Replies go out in two pieces, as a busy socket may deliver them.
class FakeSway
{
public:
    FakeSway(QByteArray tree, QByteArray workspaces);
    ~FakeSway();
    FakeSway(const FakeSway &) = delete;
    FakeSway &operator=(const FakeSway &) = delete;

    QString path() const { return m_path; }
    void setWorkspaces(QByteArray workspaces);
    // Silent: requests are read and never answered.
    void setSilent(bool silent) { m_silent = silent; }
    // A workspace event to every subscriber.
    void sendWorkspaceEvent(const QByteArray &payload);
    int subscribers() const;
    int workspaceRequests() const { return m_workspaceRequests; }

private:
    void acceptLoop();
    void serve(int fd);
    QByteArray answer(quint32 type);

    QTemporaryDir m_dir;
    QString m_path;
    int m_listener = -1;
    const QByteArray m_tree;
    mutable std::mutex m_mutex;
    QByteArray m_workspaces;
    std::vector<int> m_connections;
    std::vector<int> m_subscribers;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_silent = false;
    std::atomic<int> m_workspaceRequests = 0;
    std::thread m_acceptor;
};

} // namespace lumeno::test
