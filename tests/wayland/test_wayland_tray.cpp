// The tray program on sway, end to end, driven as a user drives it through the compositor:
// `lumeno-ocr --capture` veils every output with the frozen desktop, Escape ends the capture, a
// drag on the second output puts its pixels on the Wayland clipboard and opens the result popover
// where "OCR" reads the text drawn there, a click takes the window under it, and a second
// `--capture` during a capture starts nothing. Runs with two outputs, and with the second at
// scale 2.
#include "PopoverLayout.h"
#include "TextWindow.h"
#include "TrayProgram.h"
#include "WaylandSession.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace lumeno::wayland {
namespace {

using e2e::TrayProgram;

// Where xdg-desktop-portal-wlr leaves its picture.
const QString kPortalFile = QStringLiteral("/tmp/out.png");
const QString kText = e2e::TextWindow::kText;
const QString kPopoverTitle = QStringLiteral("Lumeno OCR");
const QString kSecondOutput = QStringLiteral("HEADLESS-2");

// The capture's veil: a third of white over what lies under it.
QColor veiled(const QColor &under)
{
    const auto veil = [](int c) { return int(c * 0.67 + 255 * 0.33); };
    return QColor(veil(under.red()), veil(under.green()), veil(under.blue()));
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
           std::abs(a.blue() - b.blue()) <= 4;
}

// The mean difference of two pictures of one size, per channel: JPEG's rounding stays far below
// any shift or wrong scale.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 255;
    double total = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                     std::abs(qBlue(p) - qBlue(q));
        }
    return total / (3.0 * x.width() * x.height());
}


// An artefact's name, apart from those of the run with the second output at scale 2.
QString artifact(const QString &what)
{
    return QStringLiteral("tray-%1-%2.png")
        .arg(what, promisedSecondOutputAtScale2() ? QStringLiteral("scale2")
                                                  : QStringLiteral("two-outputs"));
}

std::string describe(const std::optional<SwayWindow> &window)
{
    if (!window)
        return "no such window in sway's tree";
    const QRect &r = window->content;
    return QStringLiteral("on %1 at %2,%3 %4x%5")
        .arg(window->output)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

struct Ended
{
    int status = -1;
    QString output;
    QString errors;
};

class WaylandTray : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(insideSession()) << "run under tests/support/with-wayland-session";
        ASSERT_TRUE(m_session.isReady()) << m_session.error().toStdString();
        ASSERT_EQ(promisedOutputs(), 2);
        ASSERT_TRUE(m_server.start(sessionProgram(QStringLiteral("lumeno-ocr-server"))));
        ASSERT_TRUE(showTextOnTheSecondOutput()) << describe(textWindow());
        ASSERT_TRUE(m_tray.launch(sessionProgram(QStringLiteral("lumeno-ocr")),
                                  QStringLiteral("wayland"), m_server.baseUrl(),
                                  e2e::deadAddress()));
        // Its one line on the hot key comes once it has made its tray icon and taken requests.
        ASSERT_TRUE(m_tray.waitForOutput(QStringLiteral("Hot key "), 60s))
            << m_tray.output().toStdString();
        m_before = m_session.grabOutput(kSecondOutput);
        ASSERT_FALSE(m_before.isNull());
        m_scale = m_session.output(kSecondOutput)->scale;
    }

    bool showTextOnTheSecondOutput()
    {
        if (!m_session.swaymsg({"focus", "output", kSecondOutput}))
            return false;
        m_text.show();
        if (!QTest::qWaitForWindowExposed(&m_text, 20000))
            return false;
        // In sway's tree first, then drawn where the tree says.
        return waitUntil([this] {
            const std::optional<SwayWindow> window = textWindow();
            if (!window || window->output != kSecondOutput)
                return false;
            return pixelAt(window->content.topLeft() + QPoint(8, 8)) == Qt::white;
        });
    }

    std::optional<SwayWindow> textWindow() const
    {
        return windowTitled(QGuiApplication::applicationPid(), m_text.windowTitle());
    }

    std::optional<SwayWindow> popover() const
    {
        return windowTitled(m_tray.processId(), kPopoverTitle);
    }

    std::optional<SwayWindow> windowTitled(qint64 pid, const QString &title) const
    {
        for (const SwayWindow &window : m_session.windowsOf(pid))
            if (window.title == title)
                return window;
        return std::nullopt;
    }

    // `lumeno-ocr` started again beside the running one, in its session, to its end.
    Ended askToCapture() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", m_tray.runtimePath());
        environment.insert("LUMENO_CONFIG_DIR", m_tray.configPath());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(sessionProgram(QStringLiteral("lumeno-ocr")), {"--capture"});
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Until the program shows a panel fullscreen on every output, each drawn with the veiled
    // desktop: the background veiled, and the text window's white where it lay.
    ::testing::AssertionResult capturing()
    {
        const Ended asked = askToCapture();
        if (asked.status != 0 || !asked.output.isEmpty())
            return ::testing::AssertionFailure() << "--capture ended with " << asked.status
                                                 << ": " << asked.output.toStdString()
                                                 << asked.errors.toStdString();
        if (!m_session.waitForFullscreenWindows(m_tray.processId(), promisedOutputs()))
            return ::testing::AssertionFailure() << "no panel per output; the program printed:\n"
                                                 << m_tray.output().toStdString();
        const QPoint onText = m_textWhere.content.topLeft() + QPoint(8, 8);
        const bool drawn = waitUntil([&] {
            for (const SwayOutput &output : m_session.outputs())
                if (!near(pixelAt(output.rect.topLeft() + QPoint(5, 5)),
                          veiled(backgroundColour())))
                    return false;
            return near(pixelAt(onText), veiled(Qt::white));
        });
        if (!drawn)
            return ::testing::AssertionFailure() << "the panels do not show the veiled desktop";
        return ::testing::AssertionSuccess();
    }

    // No window of the program covers an output any more; the popover may be up.
    bool panelsGone() const
    {
        return waitUntil([this] {
            for (const SwayWindow &window : m_session.windowsOf(m_tray.processId()))
                if (window.fullscreen)
                    return false;
            return true;
        });
    }

    QColor pixelAt(const QPoint &at) const
    {
        const QImage shown = m_session.grab(QRect(at, QSize(1, 1)));
        return shown.isNull() ? QColor() : shown.pixelColor(0, 0);
    }

    // This part of the second output (layout points) as it was before the capture, in the
    // output's own pixels.
    QImage before(const QRect &points) const
    {
        const QPoint origin = m_session.output(kSecondOutput)->rect.topLeft();
        return m_before.copy(QRect((points.topLeft() - origin) * m_scale, points.size() * m_scale));
    }

    QString capturedOnce() const
    {
        return QStringLiteral("track init: ");
    }

    WaylandSession m_session;
    e2e::OcrServer m_server;
    e2e::TextWindow m_text{QStringLiteral("text to read")};
    TrayProgram m_tray;
    e2e::PopoverLayout m_layout;
    QImage m_before;
    double m_scale = 1;
    SwayWindow m_textWhere{};
};

TEST_F(WaylandTray, TheCaptureCommandVeilsEveryOutputWithTheFrozenDesktopAndEscapeEndsIt)
{
    m_textWhere = *textWindow();
    ASSERT_TRUE(capturing());
    m_session.saveScreenshot(artifact(QStringLiteral("capture")));
    // Frozen: the text window gone, its picture stays under the veil.
    m_text.hide();
    ASSERT_TRUE(waitUntil([this] { return !textWindow(); }));
    QTest::qWait(300);
    EXPECT_TRUE(near(pixelAt(m_textWhere.content.topLeft() + QPoint(8, 8)), veiled(Qt::white)));

    const qsizetype panels = m_tray.output().count(capturedOnce());
    EXPECT_EQ(panels, promisedOutputs()) << m_tray.output().toStdString();
    const Ended again = askToCapture();
    EXPECT_EQ(again.status, 0) << again.errors.toStdString();
    // The program answers a request only once it has passed the one before on, so a third
    // answer comes after the second request's capture would have begun.
    EXPECT_EQ(askToCapture().status, 0);
    EXPECT_EQ(m_tray.output().count(capturedOnce()), panels) << "a second capture began";

    ASSERT_TRUE(m_session.key(QStringLiteral("Escape")));
    EXPECT_TRUE(panelsGone()) << m_tray.output().toStdString();
    EXPECT_TRUE(m_tray.waitForOutput(QStringLiteral("Escape has been pressed\n"), 20s));
    EXPECT_FALSE(m_session.clipboardTypes().contains(QLatin1String("image/png")));
    EXPECT_FALSE(popover()) << "a cancelled capture opens nothing";
    EXPECT_FALSE(QFile::exists(kPortalFile)) << "the portal's picture is removed once read";
    EXPECT_TRUE(m_tray.isRunning());
}

TEST_F(WaylandTray, ADragOnTheSecondOutputIsOnTheClipboardAndOcrReadsIt)
{
    m_textWhere = *textWindow();
    const QRect content = m_textWhere.content;
    ASSERT_TRUE(capturing());
    // Across the whole line of text, from the window's margin to beyond its far side.
    const QPoint from = content.topLeft() + QPoint(10, 40);
    const QPoint to = content.bottomRight() - QPoint(10, 40);
    ASSERT_TRUE(m_session.drag(from, to, 12)) << m_session.error().toStdString();

    // Whole points, the end point's included, in the output's own pixels.
    const QRect dragged(from, to);
    QImage pasted;
    ASSERT_TRUE(waitUntil([&] { return !(pasted = m_session.clipboardImage()).isNull(); }))
        << m_session.clipboardTypes().join(' ').toStdString() << m_tray.output().toStdString();
    ASSERT_EQ(pasted.size(), dragged.size() * m_scale);
    EXPECT_LE(meanDifference(pasted, before(dragged)), 4);
    pasted.save(artifactPath(artifact(QStringLiteral("drag-clipboard"))));
    EXPECT_TRUE(panelsGone());
    EXPECT_FALSE(QFile::exists(kPortalFile));

    std::optional<SwayWindow> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = popover()).has_value(); }))
        << m_tray.output().toStdString();
    ASSERT_EQ(shown->content.size(), m_layout.size());
    m_session.saveScreenshot(artifact(QStringLiteral("popover")), shown->frame);
    ASSERT_TRUE(m_session.click(shown->content.topLeft() + m_layout.ocrButton()));
    EXPECT_TRUE(m_tray.waitForOutput(kText, 120s)) << m_tray.output().toStdString();
    m_session.saveScreenshot(artifact(QStringLiteral("popover-recognised")), shown->frame);

    // The pane's copy icon puts the text on the Wayland clipboard.
    ASSERT_TRUE(m_session.click(shown->content.topLeft() + m_layout.ocrCopyIcon()));
    EXPECT_TRUE(waitUntil([&] {
        return m_session.clipboardData(QStringLiteral("text/plain;charset=utf-8"))
            .value_or(QByteArray())
            .contains(kText.toUtf8());
    }));
    // The popover kept the keyboard: Escape closes it.
    ASSERT_TRUE(m_session.key(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil([this] { return !popover(); })) << m_tray.output().toStdString();
}

TEST_F(WaylandTray, AClickTakesTheWindowUnderItAsSwayShowsIt)
{
    m_textWhere = *textWindow();
    ASSERT_TRUE(capturing());
    ASSERT_TRUE(m_session.click(m_textWhere.content.center())) << m_session.error().toStdString();

    QImage pasted;
    ASSERT_TRUE(waitUntil([&] { return !(pasted = m_session.clipboardImage()).isNull(); }))
        << m_tray.output().toStdString();
    const QRect frame = m_textWhere.frame;
    pasted.save(artifactPath(artifact(QStringLiteral("window-pick"))));
    EXPECT_EQ(pasted.size(), frame.size() * m_scale) << "frame " << frame.width() << 'x'
                                                     << frame.height();
    EXPECT_LE(meanDifference(pasted, before(frame)), 4);
}

} // namespace
} // namespace lumeno::wayland
