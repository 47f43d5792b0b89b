#pragma once

#include "BenchClock.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace lumeno::bench {

// One message of the session bus as a monitor saw it pass.
struct BusMessage
{
    enum class Kind { call, reply, signal, error };
    Kind kind = Kind::call;
    BenchClock::Clock::time_point at; // when the monitor got it
    QString sender;
    QString destination; // empty for a broadcast signal
    quint64 serial = 0;
    quint64 replySerial = 0; // replies and errors
    QString path;
    QString interface;
    QString member;
};

// Watches the session bus from outside every program on it, through `dbus-monitor --monitor`:
// the moments a request passes between the program and the desktop, stamped by the monitor
// as they go by. Only messages matching the rules given are seen.
class BusTimeline : public QObject
{
    Q_OBJECT

public:
    explicit BusTimeline(QObject *parent = nullptr);
    ~BusTimeline() override;

    // Starts the monitor with these match rules and waits until it sees the bus; a rule of the
    // bench's own is added for that. False, with the reason, when it does not.
    bool start(const QStringList &rules, QString &why);

    // The messages seen so far, oldest first.
    const std::vector<BusMessage> &messages() const { return m_messages; }
    void clear() { m_messages.clear(); }
    // The first message seen that matches, if any.
    std::optional<BusMessage> first(const std::function<bool(const BusMessage &)> &matches) const;

signals:
    void seen(const lumeno::bench::BusMessage &message);

private:
    void readLines();

    QProcess m_monitor;
    QByteArray m_pending;
    std::vector<BusMessage> m_messages;
};

} // namespace lumeno::bench
