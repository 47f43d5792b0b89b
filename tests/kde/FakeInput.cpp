#include "FakeInput.h"

#include <QElapsedTimer>
#include <QTest>

namespace lumeno::test {

namespace {

// KWin answers within milliseconds; a loaded machine may take seconds.
constexpr int kAnswerTimeoutMs = 30000;

} // namespace

bool FakeInput::start(const QString &helper)
{
    // KWin looks at the desktop files again only a second or so after it last did: a helper
    // whose file is new may be turned away at first.
    QElapsedTimer waited;
    waited.start();
    while (true) {
        if (!m_helper.launch(helper))
            return false;
        if (m_helper.send(QStringLiteral("sync")))
            return true;
        if (m_helper.isRunning() || waited.elapsed() > kAnswerTimeoutMs)
            return false;
        m_helper.waitForEnd();
        QTest::qWait(200);
    }
}

bool FakeInput::click(const QPoint &at)
{
    return m_helper.send(QStringLiteral("click %1 %2").arg(at.x()).arg(at.y()));
}

bool FakeInput::key(const QString &combination)
{
    return m_helper.send(QStringLiteral("key ") + combination);
}

} // namespace lumeno::test
