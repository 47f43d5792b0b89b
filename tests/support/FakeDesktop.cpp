/*
 * Implements the fake desktop's counting, grabbing and waiting requests. grabScreen finds a set
 * grab by matching the requested screen's frame against the screens the test set. grabScreens
 * queues each request and answers it at once, or leaves it for answerGrab when answering later is
 * set. Both paths go through answerOldest.
 */
#include "FakeDesktop.h"

#include <algorithm>
#include <cmath>

namespace lumeno {

WindowList FakeDesktop::windowList() const
{
    // Counts each call, even from const code, so the test can see how often windows were listed.
    ++m_windowListCount;
    return m_windows;
}

QImage FakeDesktop::blankGrab(const DesktopScreen &screen)
{
    // Example: a 1920×1080 frame at ratio 1.5 gives a 2880×1620 image.
    QImage image(int(std::lround(screen.frame.width() * screen.devicePixelRatio)),
                 int(std::lround(screen.frame.height() * screen.devicePixelRatio)),
                 QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setDevicePixelRatio(screen.devicePixelRatio);
    return image;
}

std::optional<QImage> FakeDesktop::grabScreen(const DesktopScreen &screen) const
{
    ++m_grabCount;
    if (onGrab)
        onGrab();
    // Screens match by frame alone, and the first match wins. No match, or a match with no set
    // grab, falls back to the black grab. A grab set to nothing is returned as nothing.
    for (qsizetype i = 0; i < m_screens.size(); ++i) {
        if (m_screens[i].frame == screen.frame) {
            if (auto it = m_grabs.find(int(i)); it != m_grabs.end())
                return *it;
            break;
        }
    }
    return blankGrab(screen);
}

void FakeDesktop::grabScreens(const QList<DesktopScreen> &screens,
                              std::function<void(DesktopGrab)> done) const
{
    ++m_grabRequestCount;
    m_waiting.push_back({screens, std::move(done)});
    m_mostWaiting = std::max(m_mostWaiting, int(m_waiting.size()));
    if (!m_answerLater)
        answerOldest();
}

bool FakeDesktop::answerGrab()
{
    return answerOldest();
}

bool FakeDesktop::answerOldest() const
{
    if (m_waiting.empty())
        return false;
    // First in, first out. The request leaves the queue before done runs, so a grabScreens call
    // from inside done queues behind the requests still waiting.
    WaitingGrab waiting = std::move(m_waiting.front());
    m_waiting.pop_front();
    DesktopGrab grab;
    // The refusal is read when the answer is made, not when the request came in. A refusal set
    // while a grab waits therefore applies to it, and grabCount does not rise.
    if (m_refusal) {
        grab.why = *m_refusal;
    } else {
        for (const DesktopScreen &screen : waiting.screens)
            grab.images.push_back(grabScreen(screen));
    }
    waiting.done(std::move(grab));
    return true;
}

} // namespace lumeno
