// The preferences window on the offscreen platform: its pages, the commit of "OK", the Local
// page's handlers and the shortcut recorder, driven through the widgets as a user would.
#include "FakeGlobalHotKey.h"
#include "GeneralView.h"
#include "GoogleApiView.h"
#include "LanguageTables.h"
#include "LanguageView.h"
#include "LocalView.h"
#include "LumenoObject.h"
#include "NoBorderButtonStyle.h"
#include "NotificationNames.h"
#include "NotificationRecorder.h"
#include "PreferenceView.h"
#include "PreferenceWindow.h"
#include "Settings.h"
#include "ShortcutKeyBox.h"
#include "ShortcutsView.h"
#include "TranslateView.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <tuple>

using namespace lumeno;
using lumeno::test::NotificationRecorder;

namespace {

// The names as QString, the form the recorder's names() list is compared in.
const QString kHotKeySet = QString::fromLatin1(NotificationNames::HotKeySetSucceed);
const QString kPreferenceSet = QString::fromLatin1(NotificationNames::PreferenceSetSucceed);

// A shell's worth of state: the store, the shared state object loaded from it with the default
// hot key grabbed, and the windows opened over them.
class Preferences : public ::testing::Test
{
protected:
    // Every test starts with no store file in its own folder and a shared object loaded over it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        makeStore(m_dir.filePath("defaults.json"));
    }

    // A window deleted on close leaves a null QPointer, and deleting null does nothing, so only
    // windows still open are freed here.
    void TearDown() override
    {
        for (const QPointer<PreferenceWindow> &window : m_windows)
            delete window.data();
    }

    // Replaces both the store and the shared object. Each pair goes in through setValue, so the
    // file holds it as the store writes it, and the shared object loaded afterwards sees it.
    void makeStore(const QString &path, const QJsonObject &stored = {})
    {
        m_defaults = std::make_unique<UserDefaults>(path);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            ASSERT_TRUE(m_defaults->setValue(it.key(), it.value()).ok);
        loadSharedObject();
    }

    // A new run over the store as it stands, with its hot key grabbed.
    void loadSharedObject()
    {
        // The previous run's grab is released first, so the fake never holds two grabs when the
        // shared object is replaced.
        if (m_shared && m_shared->currentHotKeyRef())
            m_hotKey.unregisterHotKey(*m_shared->currentHotKeyRef());
        m_shared = std::make_unique<LumenoObject>(*m_defaults);
        // Grabs key code 14, the default shortcut's key, with the flags shown, and hands the ref
        // to the shared object as the shell would at start.
        m_shared->setCurrentHotKeyRef(m_hotKey.registerHotKey(14, 0x300, 0).ref);
    }

    PreferenceWindow *open(int tab = PreferenceView::General)
    {
        // The third part stands for the folder dialog. It counts each question and answers with
        // folderAnswer, where nullopt acts as a cancelled dialog.
        auto *window = makePreferenceWindow(*m_shared, {*m_defaults, m_hotKey, [this](QWidget *) {
                                                            ++folderQuestions;
                                                            return folderAnswer;
                                                        }});
        m_windows.push_back(window);
        window->show();
        window->activateWindow();
        // Key clicks go to the window handle, so the window must be active before a test types.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        window->preferenceView()->setSelectedTab(tab);
        return window;
    }

    template <typename Page> Page *page(PreferenceWindow *window, int tab)
    {
        // Returns null when the tab holds a widget of another type.
        return qobject_cast<Page *>(window->preferenceView()->tabView()->widget(tab));
    }

    QJsonObject storedFile() const
    {
        // Reads the file directly, not through the store. A missing or unreadable file gives an
        // empty object, so an empty result means nothing was written.
        QFile file(m_defaults->filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    static void pressOk(PreferenceWindow *window)
    {
        // Clicks through the mouse so the commit runs as it would for a user.
        QTest::mouseClick(window->preferenceView()->okButton(), Qt::LeftButton);
    }

    QTemporaryDir m_dir;
    FakeGlobalHotKey m_hotKey;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<LumenoObject> m_shared;
    std::vector<QPointer<PreferenceWindow>> m_windows;
    std::optional<QString> folderAnswer;
    int folderQuestions = 0;
};

// --- the window ---

TEST_F(Preferences, OpensAsAFixedTitledWindowWithSixPagesAndTheGeneralPageOnScreen)
{
    // Built without a folder chooser and never typed into; only the window's frame, tabs and
    // button are checked.
    PreferenceWindow *window = makePreferenceWindow(*m_shared, {*m_defaults, m_hotKey});
    m_windows.push_back(window);
    EXPECT_EQ(window->windowTitle(), "Preference");
    EXPECT_EQ(window->size(), QSize(550, 300));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred on the primary screen's available area, allowing 2 pixels for rounding.
    EXPECT_LE((window->geometry().center() - available.center()).manhattanLength(), 2);

    PreferenceView *view = window->preferenceView();
    QStringList labels;
    for (int i = 0; i < view->tabView()->count(); ++i)
        labels << view->tabView()->tabText(i);
    // This tab order fixes the PreferenceView indices that the other tests pass around.
    EXPECT_EQ(labels, QStringList({"General", "Shortcuts", "Local", "GoogleAPI", "Translate",
                                   "OCR Language"}));
    EXPECT_EQ(view->selectedTab(), PreferenceView::General);
    EXPECT_EQ(view->okButton()->text(), "OK");
    EXPECT_EQ(view->okButton()->width(), 50);
    EXPECT_FALSE(view->showAlert());
}

TEST_F(Preferences, WorkingCopiesComeFromTheStoreNotFromTheSharedObject)
{
    // The store holds only the key; the shared object is then given different save settings and
    // key afterwards.
    makeStore(m_dir.filePath("defaults.json"), {{"GoogleAPIKey", "stored key"}});
    m_shared->setWhetherToSavePNG(true);
    m_shared->setSavePNGUrl("/shared/1.png");
    m_shared->setGoogleAPIKey("live key");
    PreferenceWindow *window = open();
    auto *local = page<LocalView>(window, PreferenceView::Local);
    // The Local page shows the store's state, which has no save settings, not the shared object's
    // true and path.
    EXPECT_FALSE(local->savePngState());
    EXPECT_FALSE(local->savePdfState());
    EXPECT_EQ(local->savePngPath(), "");
    EXPECT_EQ(local->savePdfPath(), "");
    EXPECT_EQ(page<GoogleApiView>(window, PreferenceView::GoogleAPI)->googleKey(), "stored key");
    EXPECT_EQ(m_shared->savePNGUrl(), "/shared/1.png") << "opening changes nothing shared";
}

TEST_F(Preferences, OneCharacterOfTheStoredKeyIsMendedInPlace)
{
    makeStore(m_dir.filePath("defaults.json"), {{"GoogleAPIKey", "AIzaStoredKey7"}});
    PreferenceWindow *window = open(PreferenceView::GoogleAPI);
    QLineEdit *field = page<GoogleApiView>(window, PreferenceView::GoogleAPI)->keyField();
    EXPECT_EQ(field->displayText(), "AIzaStoredKey7") << "the key shows as stored";
    // Right of the text: the cursor goes to its end.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, field->height() / 2));
    QTest::keyClick(window->windowHandle(), Qt::Key_Backspace);
    QTest::keyClick(window->windowHandle(), Qt::Key_8);
    EXPECT_EQ(field->displayText(), "AIzaStoredKey8");
    pressOk(window);
    // Only the page on screen is committed, so the file gets the key and nothing else.
    EXPECT_EQ(storedFile(), QJsonObject({{"GoogleAPIKey", "AIzaStoredKey8"}}));
    EXPECT_EQ(m_shared->googleAPIKey(), "AIzaStoredKey8");
}

// --- "OK" on each page ---

struct CommitCase
{
    const char *name;
    int tab;
    // What the user does on the page before "OK".
    std::function<void(Preferences &, PreferenceWindow *)> edit;
    QJsonObject stored;
    QStringList posts;
    std::function<void(const LumenoObject &)> sharedAfter;
};

void PrintTo(const CommitCase &c, std::ostream *out)
{
    *out << c.name;
}

// Makes folderAnswer and page public so the case lambdas, which are not members, can reach them.
class Commit : public Preferences, public ::testing::WithParamInterface<CommitCase>
{
public:
    using Preferences::folderAnswer;
    using Preferences::page;
};

// The recorder starts just before OK, so posts from opening and editing are not counted.
// PreferenceSet carries an empty QString as its object, and HotKeySet carries none.
TEST_P(Commit, StoresItsPageWithTheRightTypesAndPostsInOrder)
{
    const CommitCase &c = GetParam();
    PreferenceWindow *window = open(c.tab);
    c.edit(*this, window);
    NotificationRecorder recorder({kHotKeySet, kPreferenceSet});
    pressOk(window);

    EXPECT_EQ(storedFile(), c.stored);
    ASSERT_EQ(recorder.names(), c.posts);
    for (const Notification &post : recorder.posts) {
        if (post.name == kPreferenceSet) {
            EXPECT_EQ(post.object.typeId(), QMetaType::QString);
            EXPECT_EQ(post.object.toString(), "");
        } else {
            EXPECT_FALSE(post.object.isValid()) << "no object";
        }
    }
    c.sharedAfter(*m_shared);
}

// Clicking the box starts recording and gives it focus; the key then goes to the window and
// travels the normal focus path to the box.
void recordKey(PreferenceWindow *window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    auto *shortcuts = qobject_cast<ShortcutsView *>(
        window->preferenceView()->tabView()->widget(PreferenceView::Shortcuts));
    QTest::mouseClick(shortcuts->keyBox(), Qt::LeftButton);
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Triggers the row's action directly, without popping the menu up.
void chooseMenuRow(QPushButton *menuButton, int row)
{
    menuButton->menu()->actions().at(row)->trigger();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Commit,
    ::testing::Values(
        CommitCase{"General",
                   PreferenceView::General,
                   [](Preferences &, PreferenceWindow *w) {
                       auto *general = qobject_cast<GeneralView *>(
                           w->preferenceView()->tabView()->widget(PreferenceView::General));
                       // The sound switch is stored nowhere, so OK on this page only posts and
                       // leaves the shortcut as it was.
                       QTest::mouseClick(general->soundSwitch(), Qt::LeftButton);
                   },
                   {},
                   {kPreferenceSet},
                   [](const LumenoObject &shared) { EXPECT_EQ(shared.hotKey(), "⇧⌘E"); }},
        CommitCase{
            "Shortcuts",
            PreferenceView::Shortcuts,
            [](Preferences &, PreferenceWindow *w) {
                // Meta with Alt records as ⌃⌥K with key code 40. The Shortcuts page writes all
                // four key entries and posts HotKeySet before PreferenceSet.
                recordKey(w, Qt::Key_K, Qt::MetaModifier | Qt::AltModifier);
            },
            {{"hotKey", "⌃⌥K"}, {"ModifierFlags", 0}, {"eventCharacters", "K"}, {"keyCode", 40}},
            {kHotKeySet, kPreferenceSet},
            [](const LumenoObject &shared) {
                EXPECT_EQ(shared.hotKey(), "⌃⌥K");
                EXPECT_EQ(shared.keyCode(), 40u);
            }},
        CommitCase{"Local",
                   PreferenceView::Local,
                   [](Preferences &f, PreferenceWindow *w) {
                       auto *local = qobject_cast<LocalView *>(
                           w->preferenceView()->tabView()->widget(PreferenceView::Local));
                       // The chooser's answer becomes the folder of 1.png. The save settings reach
                       // only the shared object, so the file stays empty.
                       static_cast<Commit &>(f).folderAnswer = "/tmp/pictures";
                       QTest::mouseClick(local->pngRow()->stateSwitch(), Qt::LeftButton);
                       QTest::mouseClick(local->pngRow()->chooseButton(), Qt::LeftButton);
                   },
                   {},
                   {kPreferenceSet},
                   [](const LumenoObject &shared) {
                       EXPECT_TRUE(shared.whetherToSavePNG());
                       EXPECT_EQ(shared.savePNGUrl(), "/tmp/pictures/1.png");
                       EXPECT_FALSE(shared.whetherToSavePDF());
                       EXPECT_EQ(shared.savePDFUrl(), "");
                   }},
        CommitCase{
            "GoogleAPI",
            PreferenceView::GoogleAPI,
            [](Preferences &, PreferenceWindow *w) {
                auto *google = qobject_cast<GoogleApiView *>(
                    w->preferenceView()->tabView()->widget(PreferenceView::GoogleAPI));
                // Blanks around the key are kept exactly as typed.
                QTest::keyClicks(google->keyField(), " AIza key ");
            },
            {{"GoogleAPIKey", " AIza key "}},
            {kPreferenceSet},
            [](const LumenoObject &shared) { EXPECT_EQ(shared.googleAPIKey(), " AIza key "); }},
        CommitCase{"Translate",
                   PreferenceView::Translate,
                   [](Preferences &, PreferenceWindow *w) {
                       auto *translate = qobject_cast<TranslateView *>(
                           w->preferenceView()->tabView()->widget(PreferenceView::Translate));
                       // Row 10 of the table is "German " with its trailing blank, stored with
                       // target code de.
                       chooseMenuRow(translate->targetMenuButton(), 10);
                   },
                   {{"TranslateName", "German "}, {"TranslateCode", "de"}},
                   {kPreferenceSet},
                   [](const LumenoObject &shared) {
                       EXPECT_EQ(shared.selectedTranslateName(), "German ");
                       EXPECT_EQ(shared.translateTargetCode(), "de");
                   }},
        CommitCase{"OCRLanguage",
                   PreferenceView::OCRLanguage,
                   [](Preferences &, PreferenceWindow *w) {
                       auto *language = qobject_cast<LanguageView *>(
                           w->preferenceView()->tabView()->widget(PreferenceView::OCRLanguage));
                       // Row 6 is Thailand, stored with OCR code THA.
                       chooseMenuRow(language->languageMenuButton(), 6);
                   },
                   {{"LanguageName", "Thailand"}, {"LanguageCode", "THA"}},
                   {kPreferenceSet},
                   [](const LumenoObject &shared) {
                       EXPECT_EQ(shared.selectedLanName(), "Thailand");
                       EXPECT_EQ(shared.selectedLanCode(), "THA");
                   }}),
    [](const ::testing::TestParamInfo<CommitCase> &info) { return info.param.name; });

TEST_F(Preferences, OkOnAnUntouchedTranslatePageWritesBackTheLoadedTarget)
{
    // The shared object is loaded while the file holds French and fra; the removals below take
    // them out of the file only.
    makeStore(m_dir.filePath("defaults.json"),
              {{"TranslateName", "French"}, {"TranslateCode", "fra"}});
    ASSERT_TRUE(m_defaults->removeObject("TranslateName").ok);
    ASSERT_TRUE(m_defaults->removeObject("TranslateCode").ok);
    PreferenceWindow *window = open(PreferenceView::Translate);
    // OK on the untouched Translate page writes the shared object's loaded target back, so the
    // file gets French and fra again.
    pressOk(window);
    EXPECT_EQ(storedFile().value("TranslateName"), "French");
    EXPECT_EQ(storedFile().value("TranslateCode"), "fra");
}

TEST_F(Preferences, OkOnTheShortcutsPageWithAnEmptyShortcutStoresAndAnnouncesNoKey)
{
    PreferenceWindow *window = open(PreferenceView::Shortcuts);
    auto *shortcuts = page<ShortcutsView>(window, PreferenceView::Shortcuts);
    // One tap starts recording and empties the shortcut; no key follows.
    QTest::mouseClick(shortcuts->keyBox(), Qt::LeftButton);
    ASSERT_EQ(m_shared->hotKey(), "");
    NotificationRecorder recorder({kHotKeySet, kPreferenceSet});
    pressOk(window);
    // An empty shortcut stores no key entries and posts no HotKeySet.
    EXPECT_EQ(recorder.names(), QStringList{kPreferenceSet});
    EXPECT_TRUE(storedFile().isEmpty());
}

TEST_F(Preferences, ClosingWithoutOkAnnouncesTheHotKeyOnceAndStoresNothing)
{
    PreferenceWindow *window = open(PreferenceView::GoogleAPI);
    QTest::keyClicks(page<GoogleApiView>(window, PreferenceView::GoogleAPI)->keyField(), "typed");
    QPointer<PreferenceWindow> alive(window);
    NotificationRecorder recorder({kHotKeySet, kPreferenceSet});
    testing::internal::CaptureStdout();
    window->close();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Closing prints exactly this line and posts HotKeySet once. The typed key is neither stored
    // nor put into the shared object.
    EXPECT_EQ(printed, "Window will close\n");
    EXPECT_EQ(recorder.names(), QStringList{kHotKeySet});
    EXPECT_TRUE(storedFile().isEmpty());
    EXPECT_EQ(m_shared->googleAPIKey(), "");
    // The deletion may wait for the event loop, so the pointer is polled until it is null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); })) << "a closed window goes away";
}

TEST_F(Preferences, ClosingWithoutOkKeepsTheStoredValuesWhateverThePagesHeld)
{
    // Stored as "OK" on each page stores them, in its order.
    ASSERT_TRUE(store(*m_defaults, Settings::GoogleAPIKey, "stored key").ok);
    ASSERT_TRUE(store(*m_defaults, Settings::hotKey, "⌃⌥K").ok);
    ASSERT_TRUE(store(*m_defaults, Settings::ModifierFlags, quint64(0)).ok);
    ASSERT_TRUE(store(*m_defaults, Settings::eventCharacters, "K").ok);
    ASSERT_TRUE(store(*m_defaults, Settings::keyCode, quint32(40)).ok);
    ASSERT_TRUE(store(*m_defaults, Settings::TranslateName, "French").ok);
    ASSERT_TRUE(store(*m_defaults, Settings::TranslateCode, "fra").ok);
    ASSERT_TRUE(store(*m_defaults, Settings::LanguageName, "Japanese").ok);
    ASSERT_TRUE(store(*m_defaults, Settings::LanguageCode, "JAP").ok);
    // Reloads so the shared object starts from the nine stored values, as the next run would.
    loadSharedObject();
    const QJsonObject before = storedFile();
    ASSERT_EQ(before.size(), 9);

    PreferenceWindow *window = open(PreferenceView::GoogleAPI);
    QTest::keyClicks(page<GoogleApiView>(window, PreferenceView::GoogleAPI)->keyField(), " typed");
    window->preferenceView()->setSelectedTab(PreferenceView::Shortcuts);
    recordKey(window, Qt::Key_R, Qt::ControlModifier);
    window->preferenceView()->setSelectedTab(PreferenceView::Translate);
    chooseMenuRow(page<TranslateView>(window, PreferenceView::Translate)->targetMenuButton(), 10);
    window->preferenceView()->setSelectedTab(PreferenceView::OCRLanguage);
    chooseMenuRow(page<LanguageView>(window, PreferenceView::OCRLanguage)->languageMenuButton(), 6);
    window->close();

    // The file keeps all nine values. A store and state read afresh, as the next run would read
    // them, show the stored ones.
    EXPECT_EQ(storedFile(), before);
    const UserDefaults reread(m_defaults->filePath());
    const LumenoObject nextRun(reread);
    EXPECT_EQ(nextRun.googleAPIKey(), "stored key");
    EXPECT_EQ(nextRun.hotKey(), "⌃⌥K");
    EXPECT_EQ(nextRun.eventCharacters(), "K");
    EXPECT_EQ(nextRun.keyCode(), 40u);
    EXPECT_EQ(nextRun.translateTargetCode(), "fra");
    EXPECT_EQ(nextRun.selectedLanCode(), "JAP");
    // The pages that edit the shared object keep their edits for the run; the key's working
    // copy is gone.
    EXPECT_EQ(m_shared->hotKey(), "⌘R");
    // Control+R, recorded as ⌘R, stays in the shared object, as do translate row 10's de and OCR
    // row 6's THA; the typed key never reached it.
    EXPECT_EQ(m_shared->translateTargetCode(), "de");
    EXPECT_EQ(m_shared->selectedLanCode(), "THA");
    EXPECT_EQ(m_shared->googleAPIKey(), "stored key");
}

TEST_F(Preferences, AStoreThatCannotBeWrittenRaisesTheAlertAndKeepsTheWindowOpen)
{
    // The store's folder would have to be made inside a plain file.
    QFile blocker(m_dir.filePath("not-a-folder"));
    // A plain file at the folder's name makes every write to this store fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeStore(m_dir.filePath("not-a-folder/defaults.json"));
    PreferenceWindow *window = open(PreferenceView::GoogleAPI);
    QTest::keyClicks(page<GoogleApiView>(window, PreferenceView::GoogleAPI)->keyField(), "k");
    NotificationRecorder recorder({kHotKeySet, kPreferenceSet});
    pressOk(window);

    PreferenceView *view = window->preferenceView();
    // A failed commit posts nothing. The alert shows the reason after the fixed prefix, with an
    // empty title and one button, and the window stays open.
    EXPECT_TRUE(recorder.names().isEmpty()) << "nothing says the settings were set";
    ASSERT_TRUE(view->showAlert());
    ASSERT_TRUE(view->alert());
    EXPECT_TRUE(view->alert()->text().startsWith("The settings could not be saved: "))
        << view->alert()->text().toStdString();
    EXPECT_EQ(view->alert()->windowTitle(), "");
    EXPECT_EQ(view->alert()->buttons().size(), 1);
    EXPECT_TRUE(window->isVisible());

    // Dismissing through the single button clears showAlert, so a later failure can raise it
    // again.
    view->alert()->buttons().constFirst()->click();
    EXPECT_FALSE(view->showAlert()) << "dismissing resets the flag";
}

// --- the Local page ---

class LocalPage : public Preferences
{
protected:
    // The shared paths are set before opening, so each test can see whether the page empties or
    // keeps them. The page itself starts from the store, with both rows off and empty.
    void SetUp() override
    {
        Preferences::SetUp();
        m_shared->setSavePNGUrl("/before/1.png");
        m_shared->setSavePDFUrl("/before/1.pdf");
        m_window = open(PreferenceView::Local);
        m_local = page<LocalView>(m_window, PreferenceView::Local);
    }
    LocalSaveRow *png() const { return m_local->pngRow(); }
    LocalSaveRow *pdf() const { return m_local->pdfRow(); }

    PreferenceWindow *m_window = nullptr;
    LocalView *m_local = nullptr;
};

TEST_F(LocalPage, ASwitchedOffRowShowsItsPathButTakesNoInput)
{
    // While switched off, a row takes no input. Switching one row on enables only that row, and
    // its path field is 270 wide.
    EXPECT_FALSE(png()->pathField()->isEnabled());
    EXPECT_FALSE(png()->chooseButton()->isEnabled());
    QTest::mouseClick(png()->stateSwitch(), Qt::LeftButton);
    EXPECT_TRUE(png()->pathField()->isEnabled());
    EXPECT_TRUE(png()->chooseButton()->isEnabled());
    EXPECT_FALSE(pdf()->pathField()->isEnabled()) << "the halves are independent";
    EXPECT_EQ(png()->pathField()->width(), 270);
}

// Every toggle, on or off, empties that row's field and the shared path; text typed and a path set
// in between are dropped. The PDF path stays as it was.
TEST_F(LocalPage, EveryToggleEmptiesTheFieldAndTheSharedPath)
{
    QTest::mouseClick(png()->stateSwitch(), Qt::LeftButton);
    EXPECT_EQ(m_shared->savePNGUrl(), "");
    QTest::keyClicks(png()->pathField(), "/typed/1.png");
    m_shared->setSavePNGUrl("/live/1.png");
    QTest::mouseClick(png()->stateSwitch(), Qt::LeftButton);
    EXPECT_EQ(png()->pathField()->text(), "");
    EXPECT_EQ(m_shared->savePNGUrl(), "");
    EXPECT_EQ(m_shared->savePDFUrl(), "/before/1.pdf");
}

// Blanks alone are taken out of the field as typed, and the shared path follows to empty.
TEST_F(LocalPage, BlanksOnlyEmptyTheFieldAndTheSharedPath)
{
    QTest::mouseClick(png()->stateSwitch(), Qt::LeftButton);
    m_shared->setSavePNGUrl("/live/1.png");
    QTest::keyClicks(png()->pathField(), "   ");
    EXPECT_EQ(png()->pathField()->text(), "");
    EXPECT_EQ(m_shared->savePNGUrl(), "");
}

// A pasted path is trimmed at both ends, but the shared path changes only on OK. OK copies both
// rows, so the untouched PNG row's empty path replaces the shared /before/1.png.
TEST_F(LocalPage, APastedPathIsTrimmedAndReachesTheSharedObjectOnlyByOk)
{
    QTest::mouseClick(pdf()->stateSwitch(), Qt::LeftButton);
    m_shared->setSavePDFUrl("/live/1.pdf");
    pdf()->pathField()->insert(QStringLiteral(" /tmp/x.pdf\u2029"));
    EXPECT_EQ(pdf()->pathField()->text(), "/tmp/x.pdf");
    EXPECT_EQ(m_shared->savePDFUrl(), "/live/1.pdf");
    pdf()->pathField()->setCursorPosition(5);
    pdf()->pathField()->insert(QStringLiteral(" "));
    EXPECT_EQ(pdf()->pathField()->text(), "/tmp/ x.pdf") << "a blank inside a path stays";
    pressOk(m_window);
    EXPECT_EQ(m_shared->savePDFUrl(), "/tmp/ x.pdf");
    EXPECT_TRUE(m_shared->whetherToSavePDF());
    EXPECT_FALSE(m_shared->whetherToSavePNG());
    EXPECT_EQ(m_shared->savePNGUrl(), "") << "OK copies the empty PNG path too";
}

// answer is the dialog's reply, with nullopt meaning cancelled; pngPath is the field afterwards
// and sharedPng the shared object's path.
struct FolderCase
{
    const char *name;
    std::optional<QString> answer;
    QString pngPath;
    QString sharedPng;
};

void PrintTo(const FolderCase &c, std::ostream *out)
{
    *out << c.name;
}

class FolderChoice : public LocalPage, public ::testing::WithParamInterface<FolderCase>
{
};

// A chosen folder becomes folder + "/1.png" in the field and in the shared object at once, without
// OK. The root "/" gives "//1.png", since the parts are joined as they are. A cancel leaves both
// the typed text and the shared path. The chooser is asked once.
TEST_P(FolderChoice, GoesToTheFieldAndTheSharedObjectAtOnceOrChangesNothing)
{
    QTest::mouseClick(png()->stateSwitch(), Qt::LeftButton);
    QTest::keyClicks(png()->pathField(), "/typed/1.png");
    m_shared->setSavePNGUrl("/live/1.png");
    folderAnswer = GetParam().answer;
    QTest::mouseClick(png()->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(folderQuestions, 1);
    EXPECT_EQ(png()->pathField()->text(), GetParam().pngPath);
    EXPECT_EQ(m_shared->savePNGUrl(), GetParam().sharedPng);
    EXPECT_EQ(pdf()->pathField()->text(), "");
    EXPECT_EQ(m_shared->savePDFUrl(), "/before/1.pdf");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FolderChoice,
    ::testing::Values(FolderCase{"folder", "/home/a/Pictures", "/home/a/Pictures/1.png",
                                 "/home/a/Pictures/1.png"},
                      FolderCase{"root", "/", "//1.png", "//1.png"},
                      FolderCase{"cancelled", std::nullopt, "/typed/1.png", "/live/1.png"}),
    [](const ::testing::TestParamInfo<FolderCase> &info) { return info.param.name; });

TEST_F(LocalPage, ThePdfHalfGetsItsOwnFileName)
{
    // The PDF row names 1.pdf in the chosen folder and leaves the PNG path alone.
    QTest::mouseClick(pdf()->stateSwitch(), Qt::LeftButton);
    folderAnswer = "/srv/out";
    QTest::mouseClick(pdf()->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(pdf()->pathField()->text(), "/srv/out/1.pdf");
    EXPECT_EQ(m_shared->savePDFUrl(), "/srv/out/1.pdf");
    EXPECT_EQ(m_shared->savePNGUrl(), "/before/1.png");
}

// --- the shortcut recorder ---

class Recorder : public Preferences
{
protected:
    void SetUp() override
    {
        // Opens on the Shortcuts page, so the recorder's box is on screen from the start.
        Preferences::SetUp();
        m_window = open(PreferenceView::Shortcuts);
        m_page = page<ShortcutsView>(m_window, PreferenceView::Shortcuts);
    }
    // The first click on the box starts recording; a second click ends it.
    void tap() { QTest::mouseClick(m_page->keyBox(), Qt::LeftButton); }
    QString boxText() const { return m_page->keyBox()->textLabel()->text(); }
    // Both buttons show only while recording.
    bool buttonsShown() const
    {
        return m_page->keyBox()->backButton()->isVisible() &&
               m_page->keyBox()->clearButton()->isVisible();
    }

    PreferenceWindow *m_window = nullptr;
    ShortcutsView *m_page = nullptr;
};

// The first tap empties the shortcut, shows the prompt and both buttons, and releases the global
// grab. The fake sees exactly one unregister, and the ref is cleared.
TEST_F(Recorder, ATapStartsRecordingAndReleasesTheGlobalHotKey)
{
    EXPECT_EQ(boxText(), "⇧⌘E");
    EXPECT_FALSE(buttonsShown());
    tap();
    EXPECT_TRUE(m_shared->editHotKey());
    EXPECT_EQ(m_shared->hotKey(), "");
    EXPECT_EQ(boxText(), "Type something");
    EXPECT_TRUE(buttonsShown());
    EXPECT_FALSE(m_shared->currentHotKeyRef());
    EXPECT_TRUE(m_hotKey.active.empty());
    EXPECT_EQ(m_hotKey.count(FakeGlobalHotKey::Call::Unregister), 1u);
}

// One key press with its modifiers, and the shortcut text, characters and key code the shared
// object must hold afterwards.
struct KeyCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString hotKey;
    QString eventCharacters;
    quint32 keyCode;
};

void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name;
}

class Recording : public Recorder, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(Recording, OneKeyPressBecomesTheShortcutAndStillReachesTheWindow)
{
    const KeyCase &c = GetParam();
    tap();
    int pressesSeen = 0;
    // Counts presses of the test's key that reach the focused widget. Returning false passes them
    // on, so a count of 1 shows the recorder did not swallow the key.
    class Spy : public QObject
    {
    public:
        Spy(int &n, Qt::Key key) : m_n(n), m_key(key) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            m_n += e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == m_key;
            return false;
        }
        int &m_n;
        Qt::Key m_key;
    } spy(pressesSeen, c.key);
    ASSERT_TRUE(QApplication::focusWidget());
    QApplication::focusWidget()->installEventFilter(&spy);

    testing::internal::CaptureStdout();
    QTest::keyClick(m_window->windowHandle(), c.key, c.modifiers);
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());

    EXPECT_EQ(m_shared->hotKey(), c.hotKey);
    EXPECT_EQ(m_shared->eventCharacters(), c.eventCharacters);
    EXPECT_EQ(m_shared->keyCode(), c.keyCode);
    EXPECT_FALSE(m_shared->editHotKey()) << "one key ends the recording";
    EXPECT_EQ(m_page->capturedKey(), c.hotKey);
    EXPECT_EQ(boxText(), c.hotKey);
    EXPECT_FALSE(buttonsShown());
    EXPECT_EQ(pressesSeen, 1) << "the key press is not consumed";
    // The recorder prints a line that starts with "keycode " and ends with the recorded shortcut.
    EXPECT_TRUE(printed.startsWith(QStringLiteral("keycode "))) << printed.toStdString();
    EXPECT_TRUE(printed.endsWith(QLatin1Char(' ') + c.hotKey + QLatin1Char('\n')))
        << printed.toStdString();
}

// Control+Shift+E records ⇧⌘E with key code 14, the same as the default. F5 with all four
// modifiers gives ⌃⌥⇧⌘F5 and 96. Shift+1 records the digit key 1, not a shifted sign. A key
// missing from the key table keeps only the modifier signs and leaves the key code at 14.
INSTANTIATE_TEST_SUITE_P(
    Keys, Recording,
    ::testing::Values(
        KeyCase{"CtrlShiftE", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, "⇧⌘E", "E", 14},
        KeyCase{"AllFourWithF5", Qt::Key_F5,
                Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier,
                "⌃⌥⇧⌘F5", "F5", 96},
        KeyCase{"ShiftDigitIsTheDigitKey", Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier,
                "⇧⌘1", "1", 18},
        KeyCase{"EscapeByName", Qt::Key_Escape, Qt::ControlModifier, "⌘Esc", "Esc", 53},
        KeyCase{"KeypadKeyByName", Qt::Key_5, Qt::KeypadModifier | Qt::ControlModifier, "⌘Num+5",
                "Num+5", 87},
        KeyCase{"FunctionKeyAlone", Qt::Key_F5, Qt::NoModifier, "F5", "F5", 96},
        KeyCase{"ArrowAlone", Qt::Key_Left, Qt::NoModifier, "Left", "Left", 123},
        KeyCase{"ShiftWithAFunctionKey", Qt::Key_F1, Qt::ShiftModifier, "⇧F1", "F1", 122},
        KeyCase{"ShiftWithALetterAndAnother", Qt::Key_K, Qt::ShiftModifier | Qt::AltModifier, "⌥⇧K",
                "K", 40},
        KeyCase{"KeyOutsideTheTableKeepsTheSignsOnly", Qt::Key_Eacute, Qt::AltModifier, "⌥", "",
                14}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return info.param.name; });

// A key press that would type or edit text, which the recorder must refuse.
struct TypingCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const TypingCase &c, std::ostream *out)
{
    *out << c.name;
}

class TypingKey : public Recorder, public ::testing::WithParamInterface<TypingCase>
{
};

// Taken as the global hot key, these keys would no longer type or delete in any other program.
TEST_P(TypingKey, IsNotRecordedAndTheRecorderWaitsForAShortcut)
{
    // A typing key prints nothing and leaves recording on with the prompt shown. The next real
    // shortcut, Control+K, is recorded normally as ⌘K with key code 40.
    tap();
    testing::internal::CaptureStdout();
    QTest::keyClick(m_window->windowHandle(), GetParam().key, GetParam().modifiers);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(m_shared->editHotKey());
    EXPECT_EQ(m_shared->hotKey(), "");
    EXPECT_EQ(boxText(), "Type something");
    EXPECT_TRUE(buttonsShown());

    QTest::keyClick(m_window->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(m_shared->hotKey(), "⌘K");
    EXPECT_EQ(m_shared->keyCode(), 40u);
    EXPECT_FALSE(m_shared->editHotKey());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypingKey,
    ::testing::Values(TypingCase{"Letter", Qt::Key_K, Qt::NoModifier},
                      TypingCase{"CapitalLetter", Qt::Key_K, Qt::ShiftModifier},
                      TypingCase{"Digit", Qt::Key_1, Qt::NoModifier},
                      TypingCase{"Punctuation", Qt::Key_BracketLeft, Qt::NoModifier},
                      TypingCase{"Space", Qt::Key_Space, Qt::NoModifier},
                      TypingCase{"KeypadDigit", Qt::Key_5, Qt::KeypadModifier},
                      TypingCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
                      TypingCase{"Return", Qt::Key_Return, Qt::NoModifier},
                      TypingCase{"Tab", Qt::Key_Tab, Qt::NoModifier},
                      TypingCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier},
                      TypingCase{"Delete", Qt::Key_Delete, Qt::ShiftModifier},
                      // Grabbed as its fallback, the E key.
                      TypingCase{"KeyOutsideTheTable", Qt::Key_Eacute, Qt::NoModifier}),
    [](const ::testing::TestParamInfo<TypingCase> &info) { return info.param.name; });

// A modifier's press and release alone do not end recording.
TEST_F(Recorder, AModifierAloneAndItsReleaseRecordNothing)
{
    tap();
    QTest::keyPress(m_window->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(m_window->windowHandle(), Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(m_shared->editHotKey());
    EXPECT_EQ(m_shared->hotKey(), "");
    EXPECT_EQ(boxText(), "Type something");
}

TEST_F(Recorder, KeysPressedWhileNotRecordingChangeNothing)
{
    // Without a tap, Control+K changes nothing, and the fake still holds only the fixture's grab.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(m_shared->hotKey(), "⇧⌘E");
    EXPECT_EQ(m_shared->keyCode(), 14u);
    EXPECT_EQ(m_hotKey.active.size(), 1u);
}

// The second tap ends recording with nothing recorded. The only registration is the fixture's own,
// so the key stays released while the window is open.
TEST_F(Recorder, TappingTwiceLeavesTheShortcutEmptyAndUnregistered)
{
    tap();
    tap();
    EXPECT_FALSE(m_shared->editHotKey());
    EXPECT_EQ(m_shared->hotKey(), "");
    EXPECT_EQ(boxText(), "");
    EXPECT_TRUE(m_hotKey.active.empty());
    EXPECT_EQ(m_hotKey.count(FakeGlobalHotKey::Call::Register), 1u) << "only the shell's own";
}

TEST_F(Recorder, BackPutsTheStoredShortcutOrControlCommandEBack)
{
    // The page's saved shortcut is ⌃⌘E when nothing is stored. Back ends recording and puts it
    // into the shared object without writing the file.
    EXPECT_EQ(m_page->capturedKey(), "⌃⌘E") << "nothing stored: not the state's default";
    tap();
    QTest::mouseClick(m_page->keyBox()->backButton(), Qt::LeftButton);
    EXPECT_FALSE(m_shared->editHotKey());
    EXPECT_EQ(m_shared->hotKey(), "⌃⌘E");
    EXPECT_TRUE(storedFile().isEmpty());
}

TEST_F(Recorder, ClearEmptiesTheShortcutAndKeepsRecording)
{
    // Control+K is recorded, then a new tap and Clear empty the shortcut. Recording goes on, and
    // capturedKey still holds ⌘K.
    tap();
    QTest::keyClick(m_window->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    tap();
    QTest::mouseClick(m_page->keyBox()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(m_shared->editHotKey());
    EXPECT_EQ(m_shared->hotKey(), "");
    EXPECT_EQ(m_page->capturedKey(), "⌘K") << "back would bring the last recording";
}

// button is a getter on ShortcutKeyBox, called through the member pointer.
struct ButtonCase
{
    const char *name;
    QPushButton *(ShortcutKeyBox::*button)() const;
    // After Control+Right: recorded while still recording, or the shortcut back put back.
    QString hotKey;
};

void PrintTo(const ButtonCase &c, std::ostream *out)
{
    *out << c.name;
}

class RecorderButton : public Recorder, public ::testing::WithParamInterface<ButtonCase>
{
};

// From a focused button, an arrow would go on to the tab bar and switch the page; Space would
// press whatever got the focus next.
TEST_P(RecorderButton, LeavesTheFocusInTheBoxSoTheNextKeyReachesNoOtherControl)
{
    tap();
    ASSERT_EQ(QApplication::focusWidget(), m_page->keyBox());
    // After Clear, recording goes on and Control+Right records ⌘Right. After Back, recording has
    // ended and the shortcut stays ⌃⌘E. Either way the tab does not change and the box keeps
    // focus.
    QTest::mouseClick((m_page->keyBox()->*GetParam().button)(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), m_page->keyBox());
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(m_shared->hotKey(), GetParam().hotKey);
    EXPECT_EQ(m_window->preferenceView()->selectedTab(), PreferenceView::Shortcuts);
    EXPECT_EQ(QApplication::focusWidget(), m_page->keyBox());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RecorderButton,
    ::testing::Values(ButtonCase{"Clear", &ShortcutKeyBox::clearButton, "⌘Right"},
                      ButtonCase{"Back", &ShortcutKeyBox::backButton, "⌃⌘E"}),
    [](const ::testing::TestParamInfo<ButtonCase> &info) { return info.param.name; });

// The key monitor is installed only while the Shortcuts page is on screen; switching tabs or
// hiding the window removes it.
TEST_F(Recorder, TheMonitorWatchesOnlyWhileThePageIsOnScreen)
{
    EXPECT_TRUE(m_page->isMonitorInstalled());
    m_window->preferenceView()->setSelectedTab(PreferenceView::General);
    EXPECT_FALSE(m_page->isMonitorInstalled());
    m_window->preferenceView()->setSelectedTab(PreferenceView::Shortcuts);
    EXPECT_TRUE(m_page->isMonitorInstalled());
    m_window->hide();
    EXPECT_FALSE(m_page->isMonitorInstalled());
}

// Stored settings for the run, the steps that leave the shortcut empty, and what must be
// registered when the window closes.
struct EmptyCloseCase
{
    const char *name;
    QJsonObject stored;
    // What leaves the shortcut empty before the window closes.
    std::function<void(PreferenceWindow *, ShortcutsView *)> leaveEmpty;
    QString hotKey;
    QString eventCharacters;
    quint32 keyCode;
};

void PrintTo(const EmptyCloseCase &c, std::ostream *out)
{
    *out << c.name;
}

class EmptyClose : public Recorder, public ::testing::WithParamInterface<EmptyCloseCase>
{
};

// An empty shortcut registered as it stands would be its bare key code: a plain letter taken
// from every program.
TEST_P(EmptyClose, GivesTheStoredShortcutBackBeforeTheHotKeyIsRegistered)
{
    const EmptyCloseCase &c = GetParam();
    // Closing the fixture's window and replacing the store gives a run whose stored shortcut is
    // the case's own.
    m_window->close();
    makeStore(m_dir.filePath("stored.json"), c.stored);
    m_window = open(PreferenceView::Shortcuts);
    m_page = page<ShortcutsView>(m_window, PreferenceView::Shortcuts);
    c.leaveEmpty(m_window, m_page);
    ASSERT_EQ(m_shared->hotKey(), "");

    std::optional<std::tuple<QString, QString, quint32, bool>> registered;
    QObject observer;
    // Reads the shared object at the moment HotKeySet is posted, which is what the shell would
    // then register.
    NotificationCenter::defaultCenter().addObserver(
        &observer, kHotKeySet, [&](const Notification &) {
            registered = {m_shared->hotKey(), m_shared->eventCharacters(), m_shared->keyCode(),
                          m_shared->editHotKey()};
        });
    m_window->close();
    ASSERT_TRUE(registered);
    // The stored shortcut, or ⇧⌘E with key code 14 when none is stored, is put back with recording
    // off. Closing writes nothing.
    EXPECT_EQ(*registered, std::make_tuple(c.hotKey, c.eventCharacters, c.keyCode, false));
    EXPECT_EQ(storedFile(), c.stored) << "closing stores nothing";

    // Reopening shows the restored shortcut, so recording did not carry over.
    PreferenceWindow *again = open(PreferenceView::Shortcuts);
    EXPECT_EQ(page<ShortcutsView>(again, PreferenceView::Shortcuts)->keyBox()->textLabel()->text(),
              c.hotKey)
        << "the recording ended";
}

INSTANTIATE_TEST_SUITE_P(
    Shortcuts, EmptyClose,
    ::testing::Values(EmptyCloseCase{"ATapOverTheDefault",
                                     {},
                                     [](PreferenceWindow *, ShortcutsView *page) {
                                         QTest::mouseClick(page->keyBox(), Qt::LeftButton);
                                     },
                                     "⇧⌘E",
                                     "E",
                                     14},
                      EmptyCloseCase{"ABareLetterOverAStoredShortcut",
                                     {{"hotKey", "⌃⌥K"}, {"eventCharacters", "K"}, {"keyCode", 40}},
                                     [](PreferenceWindow *window, ShortcutsView *page) {
                                         QTest::mouseClick(page->keyBox(), Qt::LeftButton);
                                         // A bare R is a typing key, so it is not recorded, and
                                         // the shortcut stays empty.
                                         QTest::keyClick(window->windowHandle(), Qt::Key_R);
                                     },
                                     "⌃⌥K",
                                     "K",
                                     40},
                      EmptyCloseCase{"ClearAfterAnUnsavedRecording",
                                     {{"hotKey", "⌃⌥K"}, {"eventCharacters", "K"}, {"keyCode", 40}},
                                     [](PreferenceWindow *window, ShortcutsView *page) {
                                         QTest::mouseClick(page->keyBox(), Qt::LeftButton);
                                         // Control+R is recorded but never saved. A new tap and
                                         // Clear empty it again, and closing brings back the
                                         // stored ⌃⌥K, not the unsaved recording.
                                         QTest::keyClick(window->windowHandle(), Qt::Key_R,
                                                         Qt::ControlModifier);
                                         QTest::mouseClick(page->keyBox(), Qt::LeftButton);
                                         QTest::mouseClick(page->keyBox()->clearButton(),
                                                           Qt::LeftButton);
                                     },
                                     "⌃⌥K",
                                     "K",
                                     40},
                      EmptyCloseCase{"TwoTaps",
                                     {},
                                     [](PreferenceWindow *, ShortcutsView *page) {
                                         QTest::mouseClick(page->keyBox(), Qt::LeftButton);
                                         QTest::mouseClick(page->keyBox(), Qt::LeftButton);
                                     },
                                     "⇧⌘E",
                                     "E",
                                     14}),
    [](const ::testing::TestParamInfo<EmptyCloseCase> &info) { return info.param.name; });

// --- the language pages ---

TEST_F(Preferences, TheLanguageMenusListTheNamesVerbatimAndFollowTheSharedObject)
{
    // Both menus list languageArray in order, blanks kept. A choice goes straight to the shared
    // object: Translate row 6 gives Thailand and th, and OCR row 0 gives Chinese-Simplified and
    // CHN_ENG. Nothing is stored.
    PreferenceWindow *window = open(PreferenceView::Translate);
    auto *translate = page<TranslateView>(window, PreferenceView::Translate);
    auto *language = page<LanguageView>(window, PreferenceView::OCRLanguage);
    for (QPushButton *menu : {translate->targetMenuButton(), language->languageMenuButton()}) {
        QStringList titles;
        for (const QAction *action : menu->menu()->actions())
            titles << action->text();
        EXPECT_EQ(titles, LanguageTables::languageArray());
    }
    EXPECT_EQ(translate->targetMenuButton()->text(), "English");
    chooseMenuRow(translate->targetMenuButton(), 6);
    EXPECT_EQ(m_shared->selectedTranslateName(), "Thailand");
    EXPECT_EQ(m_shared->translateTargetCode(), "th");
    EXPECT_EQ(translate->targetMenuButton()->text(), "Thailand");

    chooseMenuRow(language->languageMenuButton(), 0);
    EXPECT_EQ(m_shared->selectedLanName(), "Chinese-Simplified");
    EXPECT_EQ(m_shared->selectedLanCode(), "CHN_ENG");
    EXPECT_EQ(language->languageMenuButton()->text(), "Chinese-Simplified");
    EXPECT_TRUE(storedFile().isEmpty()) << "a choice lasts for the run until OK";
}

TEST_F(Preferences, EveryOcrLanguageNameStoresItsOwnLanguagesCode)
{
    // Each row must store the OCR code at the same index in ocrCodeForLanguage, down to Vietnamese
    // and VIE at the end.
    PreferenceWindow *window = open(PreferenceView::OCRLanguage);
    auto *language = page<LanguageView>(window, PreferenceView::OCRLanguage);
    const QStringList names = LanguageTables::languageArray();
    for (int i = 0; i < names.size(); ++i) {
        chooseMenuRow(language->languageMenuButton(), i);
        EXPECT_EQ(m_shared->selectedLanName(), names.at(i));
        EXPECT_EQ(m_shared->selectedLanCode(), LanguageTables::ocrCodeForLanguage().at(i));
    }
    chooseMenuRow(language->languageMenuButton(), names.indexOf("Vietnamese"));
    EXPECT_EQ(m_shared->selectedLanCode(), "VIE");
}

TEST_F(Preferences, TheAutomaticEntryIsABareLabelThatChangesNothing)
{
    PreferenceWindow *window = open(PreferenceView::OCRLanguage);
    auto *language = page<LanguageView>(window, PreferenceView::OCRLanguage);
    // Automatic is drawn with NoBorderButtonStyle and starts selected; clicking it leaves the OCR
    // language code as it was.
    QPushButton *automatic = language->automaticButton();
    EXPECT_EQ(automatic->text(), "Automatic");
    EXPECT_TRUE(qobject_cast<NoBorderButtonStyle *>(automatic->style()));
    EXPECT_TRUE(language->isSelected());
    const QString code = m_shared->selectedLanCode();
    QTest::mouseClick(automatic, Qt::LeftButton);
    EXPECT_EQ(m_shared->selectedLanCode(), code);
}

TEST(NoBorderButtonStyle, DrawsOnlyTheLabelAndTheSameWhilePressed)
{
    // A white window behind a button whose palette colour is red, so any bezel drawn in the button
    // colour would show as red pixels.
    QWidget host;
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Button, Qt::red);
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    auto *button = new QPushButton(&host);
    NoBorderButtonStyle::apply(button);
    button->setText("Automatic");
    // The size hint equals the label's text size, so the style adds no margin.
    EXPECT_EQ(button->sizeHint(), button->fontMetrics().size(Qt::TextShowMnemonic, "Automatic"))
        << "no padding around the label";
    // Twenty pixels larger than needed, so a frame would have room to show.
    button->resize(button->sizeHint() + QSize(20, 20));
    host.resize(button->size());
    const QImage up = host.grab().toImage();
    button->setDown(true);
    const QImage down = host.grab().toImage();
    EXPECT_EQ(up, down);
    // Row 1 is checked across the whole width, since any bezel drawn in the button colour would
    // cross it.
    for (int x = 0; x < up.width(); ++x)
        ASSERT_NE(up.pixelColor(x, 1), QColor(Qt::red)) << "no bezel in the button colour";
}

TEST_F(Preferences, TheGeneralSwitchIsOnAtEveryOpeningAndStoredNowhere)
{
    // The switch starts on at each opening, whatever was clicked before OK, since it is stored
    // nowhere.
    PreferenceWindow *first = open();
    auto *general = page<GeneralView>(first, PreferenceView::General);
    EXPECT_TRUE(general->isOn());
    EXPECT_EQ(general->soundSwitch()->text(), "Enable Sound");
    QTest::mouseClick(general->soundSwitch(), Qt::LeftButton);
    EXPECT_FALSE(general->isOn());
    pressOk(first);
    EXPECT_TRUE(page<GeneralView>(open(), PreferenceView::General)->isOn());
}

} // namespace

namespace {

// Every page fits the fixed window: no control is pushed out of it or squeezed below the height
// it needs. The pictures stay in the build folder for a look.
TEST_F(Preferences, EveryPageFitsTheWindowUnsqueezed)
{
    // Every page must keep each visible control inside the window and at least its minimum height;
    // one picture per page is saved.
    PreferenceWindow *window = open();
    QTabWidget *tabs = window->preferenceView()->tabView();
    QDir().mkpath(QStringLiteral(LUMENO_TEST_ARTIFACTS));
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        // Lets the newly shown page lay out before any geometry is read.
        QApplication::processEvents();
        for (QWidget *child : tabs->widget(tab)->findChildren<QWidget *>()) {
            // Hidden children and top-level ones, such as menus, lie outside the page's layout.
            if (!child->isVisible() || child->isWindow())
                continue;
            const QRect inWindow(child->mapTo(window, QPoint()), child->size());
            EXPECT_TRUE(window->rect().contains(inWindow))
                << tabs->tabText(tab).toStdString() << ": " << child->metaObject()->className();
            EXPECT_GE(child->height(), child->minimumSizeHint().height())
                << tabs->tabText(tab).toStdString() << ": " << child->metaObject()->className();
        }
        // Spaces in the tab text become dashes, so OCR Language gives
        // preferences-OCR-Language.png.
        window->grab().save(QStringLiteral(LUMENO_TEST_ARTIFACTS "/preferences-%1.png")
                                .arg(tabs->tabText(tab).replace(' ', '-')));
    }
}

} // namespace
