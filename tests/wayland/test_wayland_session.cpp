// The headless Wayland desktop the Wayland suites run in, and the kit they drive it with: the
// outputs it promised, full-screen panels on them, the virtual pointer and keyboard reaching
// those panels, and the Screenshot portal answering with the whole layout.
#include "PortalScreenshot.h"
#include "TrayProgram.h"
#include "WaylandSession.h"

#include <QFile>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>

namespace lumeno::wayland {
namespace {

using e2e::TrayProgram;

struct ExpectedOutput
{
    QString name;
    QRect rect;
    double scale;
};

std::vector<ExpectedOutput> expectedOutputs()
{
    std::vector<ExpectedOutput> expected{{"HEADLESS-1", QRect(0, 0, 1920, 1080), 1}};
    if (promisedOutputs() == 2) {
        expected.push_back({"HEADLESS-2", QRect(1920, 0, 1920, 1080),
                            promisedSecondOutputAtScale2() ? 2.0 : 1.0});
    }
    return expected;
}

// The panels' colours, on HEADLESS-1 and HEADLESS-2.
const QColor kPanelColours[] = {QColor(0xcc, 0x33, 0x33), QColor(0x33, 0xaa, 0x55)};

// Whether each output shows its panel: below its middle, away from the title drawn there.
bool showsPanels(const WaylandSession &session)
{
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    for (size_t i = 0; i < outputs.size(); ++i) {
        const QImage shown = session.grabOutput(outputs[i].name);
        if (shown.isNull() ||
            shown.pixelColor(shown.width() / 2, shown.height() * 3 / 4) != kPanelColours[i])
            return false;
    }
    return true;
}

// Whether each output shows nothing but the desktop's background, pixel for pixel.
bool showsBareDesktop(const WaylandSession &session)
{
    for (const ExpectedOutput &output : expectedOutputs()) {
        const QImage shown = session.grabOutput(output.name).convertToFormat(QImage::Format_RGB32);
        QImage bare(shown.size(), QImage::Format_RGB32);
        bare.fill(backgroundColour());
        if (shown.isNull() || shown != bare)
            return false;
    }
    return true;
}

// Names the artefacts of this run apart from those of the session's other setups.
QString runName(const QString &what)
{
    const QString setup = promisedOutputs() == 1           ? QStringLiteral("one-output")
                          : promisedSecondOutputAtScale2() ? QStringLiteral("scale2")
                                                           : QStringLiteral("two-outputs");
    return QStringLiteral("session-%1-%2.png").arg(what, setup);
}

class WaylandSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(insideSession()) << "run under tests/support/with-wayland-session";
        ASSERT_TRUE(m_session.isReady()) << m_session.error().toStdString();
    }

    // The panels' program, up with a panel shown fullscreen on every output, and on screen
    // there, so that input reaches the panels where they stay.
    ::testing::AssertionResult startPanels()
    {
        if (!m_panels.launch(sessionProgram("wayland-test-window"), "wayland", e2e::deadAddress(),
                             e2e::deadAddress()))
            return ::testing::AssertionFailure() << "the panels' program did not start";
        if (!m_session.waitForFullscreenWindows(m_panels.processId(), promisedOutputs()))
            return ::testing::AssertionFailure()
                   << "sway does not show one fullscreen panel per output; it printed:\n"
                   << m_panels.output().toStdString();
        if (!waitUntil([this] { return showsPanels(m_session); }))
            return ::testing::AssertionFailure() << "the screen does not show the panels";
        return ::testing::AssertionSuccess();
    }

    WaylandSession m_session;
    TrayProgram m_panels;
};

TEST_F(WaylandSessionTest, OutputsLieSideBySideAtTheirScales)
{
    const std::vector<SwayOutput> outputs = m_session.outputs();
    const std::vector<ExpectedOutput> expected = expectedOutputs();
    ASSERT_EQ(outputs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(outputs[i].name, expected[i].name);
        EXPECT_EQ(outputs[i].rect, expected[i].rect);
        EXPECT_EQ(outputs[i].scale, expected[i].scale);
        EXPECT_EQ(outputs[i].mode, expected[i].rect.size() * expected[i].scale);
    }
}

// Qt's screens are sway's outputs: the same names, global geometry in layout coordinates, and
// the output's scale as the device pixel ratio.
TEST_F(WaylandSessionTest, QtSeesEachOutputWithItsGeometryAndScale)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const std::vector<ExpectedOutput> expected = expectedOutputs();
    ASSERT_EQ(size_t(screens.size()), expected.size());
    for (const ExpectedOutput &output : expected) {
        SCOPED_TRACE(output.name.toStdString());
        const auto screen = std::find_if(screens.begin(), screens.end(),
                                         [&](QScreen *s) { return s->name() == output.name; });
        ASSERT_NE(screen, screens.end());
        std::cout << "Qt screen " << output.name.toStdString() << ": geometry "
                  << (*screen)->geometry().x() << ',' << (*screen)->geometry().y() << ' '
                  << (*screen)->geometry().width() << 'x' << (*screen)->geometry().height()
                  << ", device pixel ratio " << (*screen)->devicePixelRatio() << std::endl;
        EXPECT_EQ((*screen)->geometry(), output.rect);
        EXPECT_EQ((*screen)->devicePixelRatio(), output.scale);
    }
}

// Each panel fullscreen on the output of the screen it was given, and painted there.
TEST_F(WaylandSessionTest, APanelPerOutputIsShownFullscreenOnIt)
{
    const ::testing::AssertionResult started = startPanels();
    m_session.saveScreenshot(runName("panels"));
    ASSERT_TRUE(started);
    for (const SwayWindow &window : m_session.windowsOf(m_panels.processId())) {
        SCOPED_TRACE(window.output.toStdString());
        EXPECT_EQ(window.appId, "lumeno-test-window");
        EXPECT_EQ(window.title, "panel " + window.output);
        EXPECT_TRUE(window.visible);
    }
    for (const ExpectedOutput &output : expectedOutputs())
        EXPECT_TRUE(m_panels.waitForOutput("shown " + output.name + '\n', 20s))
            << output.name.toStdString();
}

// Layout positions on every output, its corners among them, reach the panel there at the same
// global position: what the capture's drags and clicks rely on.
TEST_F(WaylandSessionTest, ThePointerReachesEachPanelAtItsGlobalPosition)
{
    ASSERT_TRUE(startPanels());
    for (const ExpectedOutput &output : expectedOutputs())
        for (const QPoint &at : {output.rect.topLeft() + QPoint(123, 321), output.rect.topLeft(),
                                 output.rect.bottomRight()}) {
            SCOPED_TRACE(output.name.toStdString());
            ASSERT_TRUE(m_session.click(at)) << m_session.error().toStdString();
            const QString line =
                QStringLiteral("press %1 %2 %3 %2 %3\n").arg(output.name).arg(at.x()).arg(at.y());
            EXPECT_TRUE(m_panels.waitForOutput(line, 20s))
                << "wanted \"" << line.toStdString() << "\"; the panels printed:\n"
                << m_panels.output().toStdString();
        }
}

// The press where the drag starts, the release where it ends, on the panel under both.
TEST_F(WaylandSessionTest, ADragPressesAtItsStartAndReleasesAtItsEnd)
{
    ASSERT_TRUE(startPanels());
    const ExpectedOutput last = expectedOutputs().back();
    const QPoint from = last.rect.topLeft() + QPoint(40, 30), to = last.rect.center();
    ASSERT_TRUE(m_session.drag(from, to, 8)) << m_session.error().toStdString();
    const QString press =
        QStringLiteral("press %1 %2 %3 ").arg(last.name).arg(from.x()).arg(from.y());
    const QString release =
        QStringLiteral("release %1 %2 %3\n").arg(last.name).arg(to.x()).arg(to.y());
    EXPECT_TRUE(m_panels.waitForOutput(release, 20s)) << m_panels.output().toStdString();
    EXPECT_TRUE(m_panels.output().contains(press)) << m_panels.output().toStdString();
}

// The panel a click focused takes the key from wtype's virtual keyboard.
TEST_F(WaylandSessionTest, EscapeReachesTheFocusedPanel)
{
    ASSERT_TRUE(startPanels());
    const ExpectedOutput last = expectedOutputs().back();
    ASSERT_TRUE(m_session.click(last.rect.center()));
    ASSERT_TRUE(m_panels.waitForOutput("press " + last.name, 20s));
    ASSERT_TRUE(waitUntil([&] {
        for (const SwayWindow &window : m_session.windowsOf(m_panels.processId()))
            if (window.focused)
                return window.output == last.name;
        return false;
    }));
    ASSERT_TRUE(m_session.key("Escape"));
    EXPECT_TRUE(m_panels.waitForOutput("key " + last.name + " Esc\n", 20s))
        << m_panels.output().toStdString();
}

// A picture the focused panel puts on the clipboard is there for other programs, as PNG.
TEST_F(WaylandSessionTest, APictureOnTheClipboardIsReadBackAsPng)
{
    ASSERT_TRUE(startPanels());
    const ExpectedOutput last = expectedOutputs().back();
    ASSERT_TRUE(m_session.click(last.rect.center()));
    ASSERT_TRUE(m_panels.waitForOutput("press " + last.name, 20s));
    ASSERT_TRUE(m_session.typeText("c"));
    ASSERT_TRUE(m_panels.waitForOutput("key " + last.name + " C\n", 20s))
        << m_panels.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return m_session.clipboardTypes().contains("image/png"); }))
        << m_session.clipboardTypes().join(' ').toStdString();
    const QImage pasted = m_session.clipboardImage();
    ASSERT_EQ(pasted.size(), QSize(64, 48));
    EXPECT_EQ(pasted.pixelColor(10, 10), kPanelColours[expectedOutputs().size() - 1]);
}

// With nothing on the desktop, the portal's picture is the whole layout in the background's
// colour, at the greatest scale of the outputs.
TEST_F(WaylandSessionTest, ThePortalAnswersWithTheWholeLayout)
{
    // No window left by the suite's other tests, and the cursor hidden at rest.
    if (!waitUntil([this] { return showsBareDesktop(m_session); })) {
        m_session.saveScreenshot(runName("not-bare"));
        FAIL() << "the desktop shows more than its background";
    }
    const std::optional<PortalScreenshot> answer = requestPortalScreenshot();
    ASSERT_TRUE(answer) << "the portal did not answer";
    ASSERT_EQ(answer->response, 0u);
    ASSERT_FALSE(answer->image.isNull()) << answer->path.toStdString();
    struct stat status = {};
    ASSERT_EQ(stat(QFile::encodeName(answer->path).constData(), &status), 0);
    std::cout << "portal picture " << answer->path.toStdString() << ", mode " << std::oct
              << (status.st_mode & 07777) << std::dec << ", " << answer->image.width() << 'x'
              << answer->image.height() << "; answered in " << answer->answered.count()
              << " ms, loaded in " << answer->loaded.count() << " ms" << std::endl;
    answer->image.save(artifactPath(runName("portal")));
    QFile::remove(answer->path);

    const double scale = promisedSecondOutputAtScale2() ? 2 : 1;
    EXPECT_EQ(answer->image.size(), m_session.layout().size() * scale);
    // Each output's part, in the picture's pixels, is the background and nothing else; an
    // output of a smaller scale is magnified, and the magnifying filter blends its outermost
    // ring of pixels with the nothing around it.
    for (const ExpectedOutput &output : expectedOutputs()) {
        const int blended = output.scale < scale ? 1 : 0;
        const QRect pixels = QRect(output.rect.topLeft() * scale, output.rect.size() * scale)
                                 .marginsRemoved(QMargins(blended, blended, blended, blended));
        QImage bare(pixels.size(), QImage::Format_RGB32);
        bare.fill(backgroundColour());
        EXPECT_TRUE(answer->image.copy(pixels).convertToFormat(QImage::Format_RGB32) == bare)
            << output.name.toStdString();
    }
}

} // namespace
} // namespace lumeno::wayland
