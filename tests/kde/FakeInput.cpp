#include "FakeInput.h"

#include <QElapsedTimer>
#include <QTest>

namespace lumeno::test {

namespace {

// KWin answers within milliseconds; a loaded machine may take seconds.
constexpr int kAnswerTimeoutMs = 30000;

} // namespace

FakeInput::~FakeInput()
{
    if (m_helper.state() == QProcess::NotRunning)
        return;
    m_helper.closeWriteChannel();
    if (!m_helper.waitForFinished(10000)) {
        m_helper.kill();
        m_helper.waitForFinished(10000);
    }
}

bool FakeInput::start(const QString &helper)
{
    // KWin looks at the desktop files again only a second or so after it last did: a helper
    // whose file is new may be turned away at first.
    QElapsedTimer waited;
    waited.start();
    while (true) {
        m_helper.start(helper, {});
        if (!m_helper.waitForStarted(kAnswerTimeoutMs)) {
            m_error = QStringLiteral("wayland-fake-input did not start: ") + m_helper.errorString();
            return false;
        }
        if (send(QStringLiteral("sync")))
            return true;
        if (m_helper.state() == QProcess::Running || waited.elapsed() > kAnswerTimeoutMs)
            return false;
        m_helper.waitForFinished(kAnswerTimeoutMs);
        QTest::qWait(200);
    }
}

bool FakeInput::click(const QPoint &at)
{
    return send(QStringLiteral("click %1 %2").arg(at.x()).arg(at.y()));
}

bool FakeInput::key(const QString &combination)
{
    return send(QStringLiteral("key ") + combination);
}

bool FakeInput::send(const QString &command)
{
    if (m_helper.state() != QProcess::Running) {
        m_error = QStringLiteral("wayland-fake-input is not running: ") +
                  QString::fromUtf8(m_helper.readAllStandardError());
        return false;
    }
    m_helper.write(command.toUtf8() + '\n');
    // A helper that KWin turned away ends at once, saying why.
    const bool answered = QTest::qWaitFor(
        [this] { return m_helper.canReadLine() || m_helper.state() != QProcess::Running; },
        kAnswerTimeoutMs);
    if (!answered || !m_helper.canReadLine()) {
        m_error = command + QStringLiteral(": wayland-fake-input did not answer: ") +
                  QString::fromUtf8(m_helper.readAllStandardError());
        return false;
    }
    const QString answer = QString::fromUtf8(m_helper.readLine()).trimmed();
    if (answer != QLatin1String("ok"))
        m_error = command + QStringLiteral(": ") + answer;
    return answer == QLatin1String("ok");
}

} // namespace lumeno::test
