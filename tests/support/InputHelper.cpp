/*
 * Runs an input helper as a QProcess and talks to it one line at a time, keeping the last failure
 * in m_error. Every wait has a timeout, so a stuck helper fails the test rather than hanging it.
 */
#include "InputHelper.h"

#include <QFileInfo>
#include <QTest>

namespace lumeno::test {

namespace {

// The compositor answers within milliseconds; a loaded machine may take seconds.
constexpr int kAnswerTimeoutMs = 30000;
// Closing its input ends a helper at once; the rest is for a loaded machine.
constexpr int kEndTimeoutMs = 10000;

} // namespace

InputHelper::~InputHelper()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The end of its input ends the helper's command loop; a helper still running after the wait
    // is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kEndTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kEndTimeoutMs);
    }
}

bool InputHelper::launch(const QString &program, const QStringList &arguments)
{
    m_name = QFileInfo(program).fileName();
    m_process.start(program, arguments);
    if (m_process.waitForStarted(kAnswerTimeoutMs))
        return true;
    m_error = m_name + QStringLiteral(" did not start: ") + m_process.errorString();
    return false;
}

bool InputHelper::send(const QString &command)
{
    if (!isRunning()) {
        m_error = m_name + QStringLiteral(" is not running: ") +
                  QString::fromUtf8(m_process.readAllStandardError());
        return false;
    }
    m_process.write(command.toUtf8() + '\n');
    // qWaitFor runs the event loop, which lets QProcess read the helper's output, until a line
    // arrives or the helper exits.
    const bool answered = QTest::qWaitFor(
        [this] { return m_process.canReadLine() || !isRunning(); }, kAnswerTimeoutMs);
    // A helper that ended without a line fails with its standard error.
    if (!answered || !m_process.canReadLine()) {
        m_error = command + QStringLiteral(": ") + m_name + QStringLiteral(" did not answer: ") +
                  QString::fromUtf8(m_process.readAllStandardError());
        return false;
    }
    const QString answer = QString::fromUtf8(m_process.readLine()).trimmed();
    // An "error: REASON" line becomes "command: error: REASON".
    if (answer != QLatin1String("ok"))
        m_error = command + QStringLiteral(": ") + answer;
    return answer == QLatin1String("ok");
}

void InputHelper::waitForEnd()
{
    m_process.waitForFinished(kAnswerTimeoutMs);
}

} // namespace lumeno::test
