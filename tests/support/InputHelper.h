#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumeno::test {

// One of the input helpers of the Wayland suites (wayland-virtual-pointer, wayland-fake-input;
// see tests/support/wayland/CommandLoop.h) run as a child and spoken to in its command language:
// a command a line, each answered "ok" or "error: REASON" once the compositor has taken it in.
// Its device lives until the object ends, which closes the helper's input and waits for it.
class InputHelper
{
public:
    InputHelper() = default;
    ~InputHelper();
    InputHelper(const InputHelper &) = delete;
    InputHelper &operator=(const InputHelper &) = delete;

    // Starts the helper program with these arguments (again, once an earlier run has ended);
    // false with error() when it did not start.
    bool launch(const QString &program, const QStringList &arguments = {});
    // Sends one command and waits for its answer; false with error() unless it was "ok". A
    // helper that ends instead of answering fails at once, with what it said on the way out.
    bool send(const QString &command);

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // Waits for a helper that fails to end by itself.
    void waitForEnd();
    const QString &error() const { return m_error; }

private:
    QProcess m_process;
    QString m_name;
    QString m_error;
};

} // namespace lumeno::test
