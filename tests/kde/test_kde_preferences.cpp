// The tray program's preferences on a headless KDE Plasma desktop, worked as a user works them:
// opened from the tray icon's menu as a Plasma tray shows it, a new shortcut recorded on the
// Shortcuts page with keys typed on KWin and saved with "OK", and KDE's shortcut service then
// holding the new key for the program's capture in place of the old one.
//
// The test is the desktop's tray (KWin alone has none): it owns the StatusNotifier watcher the
// program's tray icon registers with and clicks "Preference" in the menu the icon exports. Mouse
// and keyboard come from KWin's fake input; where the window's controls lie comes from KWin
// (where it put the window) and from the same window laid out in this process.

#include "DBusMenu.h"
#include "FakeInput.h"
#include "KGlobalAccelCalls.h"
#include "KWinPicture.h"
#include "KWinWindows.h"
#include "KdeDesktopFiles.h"
#include "PreferenceLayout.h"
#include "StatusNotifierWatcher.h"
#include "TrayProgram.h"
#include "X11Session.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QWidget>
#include <gtest/gtest.h>

using namespace lumeno;
using namespace lumeno::e2e;
using namespace lumeno::test;

namespace {

constexpr int kCtrlShiftE = 0x06000045;
constexpr int kCtrlAltK = 0x0C00004B;
const QString kWindowTitle = QStringLiteral("Preference");

QString sessionProgram(const QString &name)
{
    return QDir(qEnvironmentVariable("LUMENO_KDE_BIN")).filePath(name);
}

QString keysText(const QList<int> &keys)
{
    QStringList names;
    for (const int key : keys)
        names << QKeySequence(key).toString();
    return names.join(QLatin1String(", "));
}

QJsonObject storedSettings(const TrayProgram &program)
{
    QFile file(program.configPath() + "/defaults.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Whether the part of the screen's picture where the window shows this area looks as the
// window laid out here draws it. Both come from the same fonts and style, and match to the pixel;
// the allowance is for antialiasing alone, far below the hundred or so pixels by which one key's
// sign differs from another's.
bool showsAlike(const QImage &screen, const QPoint &origin, const QImage &expected,
                const QRect &area)
{
    if (screen.isNull() || !screen.rect().contains(area.translated(origin)))
        return false;
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor shown = screen.pixelColor(origin + QPoint(x, y));
            const QColor drawn = expected.pixelColor(x, y);
            if (std::max({std::abs(shown.red() - drawn.red()),
                          std::abs(shown.green() - drawn.green()),
                          std::abs(shown.blue() - drawn.blue())}) > 48)
                ++differing;
        }
    return differing * 400 <= area.width() * area.height();
}

// Until KWin shows the window's key box as the layout draws it. The window's picture is kept as
// an artefact either way, and the one it was held against when they differ.
bool waitUntilShown(const KWinWindow &window, const QImage &expected, const QRect &keyBox,
                    const QString &artefact)
{
    QImage screen;
    const bool shown = waitUntil([&] {
        screen = desktopPicture();
        return showsAlike(screen, window.client.topLeft(), expected, keyBox);
    });
    screen.copy(window.frame).save(artefact);
    if (!shown)
        expected.save(QStringLiteral("expected-") + artefact);
    return shown;
}

// The desktop around the program: a tray and input devices, there before the program starts as
// on a real desktop, and the program running with its hot key registered.
class KdePreferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "wayland") << "runs inside with-kde-session";
        const QString helper = sessionProgram(QStringLiteral("wayland-fake-input"));
        const QString lumenoOcr = sessionProgram(QStringLiteral("lumeno-ocr"));
        ASSERT_TRUE(grantKWinScreenshot(QStringLiteral("lumeno-ocr"), lumenoOcr));
        ASSERT_TRUE(
            grantKWinScreenshot(QStringLiteral("lumeno-test-kde-preferences"), thisProgram()));
        ASSERT_TRUE(grantKWinFakeInput(QStringLiteral("wayland-fake-input"), helper));
        ASSERT_EQ(m_trayHost.start(), QString());
        ASSERT_TRUE(m_input.start(helper)) << m_input.error().toStdString();

        ASSERT_TRUE(
            m_program.launch(lumenoOcr, QStringLiteral("wayland"), deadAddress(), deadAddress()));
        ASSERT_TRUE(waitUntil([] { return programKeys() == QList<int>{kCtrlShiftE}; })) << output();
    }

    std::string output() const { return m_program.output().toStdString(); }

    // The window of another program, with the focus, as the user leaves it for the tray. Not a
    // text field: Qt 6.4 on Wayland leaves the compose state of a text field that took keys to
    // the process's end, which LeakSanitizer reports.
    void focusAnotherProgram()
    {
        m_otherProgram.setWindowTitle(QStringLiteral("Another program"));
        m_otherProgram.resize(300, 40);
        m_otherProgram.show();
        ASSERT_TRUE(waitUntil([this] { return otherProgramActive(); }))
            << m_kwin.error().toStdString();
    }

    bool otherProgramActive()
    {
        const auto other =
            m_kwin.find(QCoreApplication::applicationPid(), m_otherProgram.windowTitle());
        return other && other->active;
    }

    // "Preference" in the tray icon's menu, as the tray shows it; the window KWin then shows.
    void openPreferences(std::optional<KWinWindow> &window)
    {
        QString item;
        ASSERT_TRUE(waitUntil([&] { return !(item = trayItem()).isEmpty(); }))
            << "no tray icon: "
            << m_trayHost.registeredStatusNotifierItems().join(' ').toStdString();
        DBusMenu menu = DBusMenu::ofItem(m_bus, StatusNotifierWatcher::serviceOf(item),
                                         StatusNotifierWatcher::pathOf(item));
        std::optional<int> entry;
        ASSERT_TRUE(waitUntil([&] { return (entry = menu.idOf(kWindowTitle)).has_value(); }))
            << menu.error().toStdString() << " " << menu.labels().join('|').toStdString();
        ASSERT_TRUE(menu.click(*entry)) << menu.error().toStdString();
        ASSERT_TRUE(waitUntil([&] { return (window = preferenceWindow()).has_value(); }))
            << m_kwin.error().toStdString() << "\n"
            << output();
        ASSERT_EQ(window->client.size(), m_layout.size()) << "the probe lays the window out alike";
    }

    // On the Shortcuts page: a click on the key box, then the keys; a picture of each state.
    void recordShortcut(const KWinWindow &window, const QString &keys)
    {
        const QPoint origin = window.client.topLeft();
        const QRect keyBox = m_layout.keyBox();
        ASSERT_TRUE(m_input.click(origin + m_layout.tab(PreferenceView::Shortcuts)))
            << m_input.error().toStdString();
        EXPECT_TRUE(waitUntilShown(window, m_layout.shortcutsPicture(QStringLiteral("⇧⌘E"), false),
                                   keyBox, QStringLiteral("kde-preferences-shortcuts.png")));
        ASSERT_TRUE(m_input.click(origin + keyBox.center())) << m_input.error().toStdString();
        EXPECT_TRUE(waitUntilShown(window, m_layout.shortcutsPicture(QString(), true), keyBox,
                                   QStringLiteral("kde-preferences-recording.png")));
        ASSERT_TRUE(m_input.key(keys)) << m_input.error().toStdString();
    }

    // The old key typed starts nothing, the new one a capture, which Escape ends; then the
    // desktop's own press of the shortcut starts the next, and only it.
    void typeTheOldKeyThenTheNewOne()
    {
        ASSERT_TRUE(m_input.key(QStringLiteral("ctrl+shift+e"))) << m_input.error().toStdString();
        EXPECT_FALSE(m_program.waitForOutput(QStringLiteral("track init: "), 1500ms))
            << "the old key still captures";
        ASSERT_TRUE(m_input.key(QStringLiteral("ctrl+alt+k"))) << m_input.error().toStdString();
        ASSERT_TRUE(m_program.waitForOutput(QStringLiteral("track init: "), 30s))
            << "the new key starts no capture: " << output();
        ASSERT_TRUE(m_input.key(QStringLiteral("Escape"))) << m_input.error().toStdString();
        EXPECT_TRUE(m_program.waitForOutput(QStringLiteral("Escape has been pressed"), 30s))
            << output();
        pressProgramShortcut();
        EXPECT_TRUE(waitUntil([&] {
            return m_program.output().count(QStringLiteral("track init: ")) == 2;
        })) << output();
    }

    // The program's tray item; empty until it has registered.
    QString trayItem() const
    {
        QDBusConnectionInterface *bus = m_bus.interface();
        for (const QString &item : m_trayHost.registeredStatusNotifierItems())
            if (bus->servicePid(StatusNotifierWatcher::serviceOf(item)).value() ==
                quint64(m_program.processId()))
                return item;
        return {};
    }

    std::optional<KWinWindow> preferenceWindow()
    {
        return m_kwin.find(m_program.processId(), kWindowTitle);
    }

    QDBusConnection m_bus = QDBusConnection::sessionBus();
    StatusNotifierWatcher m_trayHost{m_bus};
    FakeInput m_input;
    KWinWindows m_kwin{m_bus};
    PreferenceLayout m_layout;
    QWidget m_otherProgram;
    TrayProgram m_program;
};

TEST_F(KdePreferences, ARecordedShortcutReplacesTheOldOneWithTheDesktopsShortcutService)
{
    ASSERT_NO_FATAL_FAILURE(focusAnotherProgram());
    std::optional<KWinWindow> window;
    ASSERT_NO_FATAL_FAILURE(openPreferences(window));
    EXPECT_TRUE(waitUntil([&] {
        const auto now = preferenceWindow();
        return now && now->active && !otherProgramActive();
    })) << "the window does not take the focus";

    ASSERT_NO_FATAL_FAILURE(recordShortcut(*window, QStringLiteral("ctrl+alt+k")));
    ASSERT_TRUE(m_program.waitForOutput(QStringLiteral("keycode 40"), 30s))
        << "the recorder got no key: " << output();
    EXPECT_TRUE(waitUntilShown(*window, m_layout.shortcutsPicture(QStringLiteral("⌥⌘K"), false),
                               m_layout.keyBox(), QStringLiteral("kde-preferences-recorded.png")));
    ASSERT_TRUE(m_input.click(window->client.topLeft() + m_layout.okButton()))
        << m_input.error().toStdString();
    ASSERT_TRUE(m_program.waitForOutput(QStringLiteral("Window will close"), 30s)) << output();
    EXPECT_TRUE(waitUntil([&] { return !preferenceWindow(); })) << "OK closes the window";
    const QJsonObject stored = storedSettings(m_program);
    EXPECT_EQ(stored.value("hotKey"), QStringLiteral("⌥⌘K"));
    EXPECT_EQ(stored.value("keyCode"), 40);

    // The desktop's shortcut service: the new key is the program's, the old one nobody's.
    EXPECT_TRUE(waitUntil([] { return programKeys() == QList<int>{kCtrlAltK}; }))
        << "the service holds " << keysText(programKeys()).toStdString() << "\n"
        << output();
    EXPECT_FALSE(actionHolding(kCtrlShiftE).contains(QStringLiteral("lumeno-ocr")))
        << actionHolding(kCtrlShiftE).join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(typeTheOldKeyThenTheNewOne());

    for (const QString &text : {m_program.output(), m_program.errors()})
        EXPECT_FALSE(text.contains(QLatin1String("X11"))) << text.toStdString();
    EXPECT_FALSE(m_program.output().contains(QLatin1String("Hot key"))) << output();
    EXPECT_TRUE(m_program.stop());
}

} // namespace
