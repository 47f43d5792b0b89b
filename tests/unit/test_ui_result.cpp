/*
 * Tests for the result window's widgets: image fitting, spinners, text panes with copy icons, the
 * Escape monitor, popover placement and content swapping, and the whole ResultView bound to a
 * ContentView model over a LumenoObject stored in a temporary UserDefaults file. Most tests drive
 * widgets with synthetic Qt events such as clicks, key presses, and enter and leave events. They
 * then read the outcome from the clipboard, the override cursor, notification counts or widget
 * geometry. Posted notifications are counted through NotificationCounter on the default
 * NotificationCenter. The parameterised suites feed fixed rectangles into the static geometry
 * functions fittedRect and placement and compare exact results.
 */
#include "ActivityIndicator.h"
#include "ContentView.h"
#include "CopyIcon.h"
#include "EscapeMonitor.h"
#include "ImageTabView.h"
#include "LanguageTables.h"
#include "LoadingIndicator.h"
#include "LumenoObject.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "OCRLoading.h"
#include "QtPrinters.h"
#include "ResultPopover.h"
#include "ResultView.h"
#include "SystemColors.h"
#include "TextPane.h"
#include "TextTabView.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace lumeno;

namespace {

// Counts one notification name for as long as it lives.
class NotificationCounter
{
public:
    // The lambda captures this, so every OCRViewClosed-style post under this name raises this
    // object's own count; m_observer is the identity handed to the centre.
    explicit NotificationCounter(const char *name)
    {
        NotificationCenter::defaultCenter().addObserver(&m_observer, QLatin1String(name),
                                                        [this](const Notification &) { ++count; });
    }
    int count = 0;

private:
    // A plain QObject that serves only as the observer handle, so the counter itself need not be a
    // QObject.
    QObject m_observer;
};

// Sends the event straight to the widget instead of moving the real pointer, so hover handlers run
// without a window-system enter; local (2,2) is mapped to global for both screen and window
// positions.
void enter(QWidget *widget)
{
    QEnterEvent event(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                      widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &event);
}

// A bare Leave event carries no position, which is all the leave handlers are expected to need.
void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// --- image pane ---

struct FitCase
{
    // Used both as the gtest instance name and by PrintTo, so it must be unique and a valid
    // test-name fragment.
    const char *name;
    QSizeF image;
    QRectF expected;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const FitCase &c, std::ostream *out)
{
    *out << c.name;
}

class ImageFitTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(ImageFitTest, TheWholeImageIsCentredAndMeetsOneEdgeOfTheBand)
{
    // Worked numbers for the cases below: wide 936x200 scales by 0.5 to 468x100, centred at
    // y=(300-100)/2=100; tall 100x600 scales by 0.5 to 50x300 at x=(468-50)/2=209; small 30x30
    // scales by 10 to 300x300 at x=(468-300)/2=84.
    const QRectF band(0, 0, 468, 300);
    EXPECT_EQ(ImageTabView::fittedRect(GetParam().image, band), GetParam().expected)
        << GetParam().name;
}

// The last lambda turns each case's name into the instance name; the empty image expects a null
// rectangle rather than a division result.
INSTANTIATE_TEST_SUITE_P(Shapes, ImageFitTest,
                         ::testing::Values(
                             // Wider than the band: full width, tinted space above and below.
                             FitCase{"wide", QSizeF(936, 200), QRectF(0, 100, 468, 100)},
                             // Narrower: full height, tinted space at the sides.
                             FitCase{"tall", QSizeF(100, 600), QRectF(209, 0, 50, 300)},
                             // Smaller than the band: scaled up until the height meets the edge.
                             FitCase{"small", QSizeF(30, 30), QRectF(84, 0, 300, 300)},
                             FitCase{"empty", QSizeF(0, 0), QRectF()}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ImageTabView, AnImageGetsTheBandAndNoImageTakesNoRoom)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    // With an image the pane asks for exactly kBandHeight; without one both the hint and the
    // maximum height are 0, so a layout gives it no room at all.
    EXPECT_EQ(ImageTabView(image).sizeHint().height(), ImageTabView::kBandHeight);
    const ImageTabView empty{QImage()};
    EXPECT_EQ(empty.sizeHint().height(), 0);
    EXPECT_EQ(empty.maximumHeight(), 0);
}

// --- spinners ---

TEST(ActivityIndicator, WalksRoundOnlyWhileAnimatingAndShown)
{
    ActivityIndicator indicator;
    indicator.show();
    const int start = indicator.phase();
    // Being shown alone must not advance the phase; 350 ms gives a timer the chance to tick.
    QTest::qWait(350);
    EXPECT_EQ(indicator.phase(), start) << "not animating yet";
    indicator.setAnimating(true);
    // Polls for up to 5 s, since the phase only moves on timer ticks once animating.
    QTRY_VERIFY_WITH_TIMEOUT(indicator.phase() != start, 5000);
    indicator.setAnimating(false);
    const int stopped = indicator.phase();
    // After setAnimating(false) the phase must freeze at the value read just before.
    QTest::qWait(350);
    EXPECT_EQ(indicator.phase(), stopped);
}

TEST(OCRLoading, IsAnAnimatedOrangeEightDotSpinnerOf24Points)
{
    OCRLoading loading;
    EXPECT_EQ(loading.size(), QSize(24, 24));
    EXPECT_EQ(loading.indicator()->color(), SystemColors::orange());
    // A static constant, so this checks the dot count of every indicator, not just this one.
    EXPECT_EQ(ActivityIndicator::kElementCount, 8);
    EXPECT_TRUE(loading.indicator()->isAnimating());
}

TEST(LoadingIndicator, NotVisibleTakesNoRoomWhateverTheIndicatorFlag)
{
    // First constructor argument is the indicator flag, second the visibility; both flag values
    // must give the same collapsed result when not visible.
    for (const bool indicatorOn : {false, true}) {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *panel = new LoadingIndicator(indicatorOn, false, &host);
        layout->addWidget(panel);
        host.show();
        EXPECT_FALSE(panel->isVisible());
        // A hidden panel adds nothing to the layout, so the host stays shorter than one panel
        // side.
        EXPECT_LT(host.sizeHint().height(), LoadingIndicator::kSide);
    }
}

TEST(LoadingIndicator, VisibleWithoutTheIndicatorStillDrawsThePanelAndItsWord)
{
    QWidget host;
    // Not placed in a layout, so the panel keeps its own 140x140 size and is visible as soon as
    // the host is shown.
    auto *panel = new LoadingIndicator(false, true, &host);
    host.show();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(140, 140));
    EXPECT_FALSE(panel->indicator()->isAnimating());
    EXPECT_EQ(panel->indicator()->color(), SystemColors::orange());
    EXPECT_EQ(panel->indicator()->size(), QSize(50, 50));
    const QLabel *word = panel->findChild<QLabel *>();
    ASSERT_TRUE(word);
    EXPECT_EQ(word->text(), "LOADING");
}

// --- text panes ---

class TextPaneTest : public ::testing::Test
{
protected:
    // The clipboard is seeded so that every copy, even of an empty pane, shows up as a change.
    void SetUp() override
    {
        m_view.show();
        QApplication::clipboard()->setText("earlier contents");
    }
    TextPane *ocr() { return m_view.ocrPane(); }
    TextPane *translation() { return m_view.translationPane(); }

    // Each fixture owns a fresh view, so copied state and badges never carry over between tests.
    TextTabView m_view;
};

TEST_F(TextPaneTest, TapsCopyTheEditedTextAndToggleTheBadge)
{
    ocr()->setText("recognised");
    // Puts the caret at the end so the typed text appends instead of landing before "recognised".
    ocr()->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(ocr()->editor(), " and edited");

    // The tap copies the editor's current text, including typing, not the last value given to
    // setText.
    QTest::mouseClick(ocr()->copyIcon(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "recognised and edited");
    EXPECT_TRUE(ocr()->isCopied());
    EXPECT_TRUE(ocr()->copiedBadge()->isVisible());
    EXPECT_EQ(ocr()->copiedBadge()->text(), "Copied");
    EXPECT_EQ(ocr()->copyIcon()->tint(), SystemColors::blue());

    // A second tap still writes the text, even after an outside change, but turns the copied state
    // off: the badge hides and the tint returns to secondary.
    QApplication::clipboard()->setText("something else");
    QTest::mouseClick(ocr()->copyIcon(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "recognised and edited") << "copies again";
    EXPECT_FALSE(ocr()->copiedBadge()->isVisible());
    EXPECT_EQ(ocr()->copyIcon()->tint(), SystemColors::secondary(ocr()->palette()));
}

TEST_F(TextPaneTest, AnEmptyPaneStillReplacesTheClipboard)
{
    // The translation pane never got text, so the copy must overwrite "earlier contents" with an
    // empty string.
    QTest::mouseClick(translation()->copyIcon(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    EXPECT_TRUE(translation()->copiedBadge()->isVisible());
}

TEST_F(TextPaneTest, LeavingTheIconHidesTheBadgeAndRestoresTheCursor)
{
    // Guards against an override cursor left by an earlier test, which would make the checks below
    // meaningless.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Entering the icon pushes a pointing-hand override cursor.
    enter(ocr()->copyIcon());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(ocr()->isCopied()) << "hovering alone copies nothing";
    QTest::mouseClick(ocr()->copyIcon(), Qt::LeftButton);
    // Leaving both clears the copied state set by the click and pops the cursor again.
    leave(ocr()->copyIcon());
    EXPECT_FALSE(ocr()->isCopied());
    EXPECT_FALSE(ocr()->copiedBadge()->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(TextPaneTest, ClosingWhileHoveredDoesNotLeaveTheHandBehind)
{
    enter(ocr()->copyIcon());
    // Hiding sends no Leave to the icon, yet the hand cursor must still be removed.
    m_view.hide();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(TextPaneTest, OnePanesCopyLeavesTheOtherAsItWas)
{
    QTest::mouseClick(ocr()->copyIcon(), Qt::LeftButton);
    EXPECT_FALSE(translation()->isCopied());
    EXPECT_FALSE(translation()->copiedBadge()->isVisible());
    EXPECT_EQ(translation()->copyIcon()->tint(), SystemColors::secondary(ocr()->palette()));
}

TEST_F(TextPaneTest, TheCopyIconKeepsTheDefaultSpacingFromItsTitle)
{
    for (TextPane *pane : {ocr(), translation()}) {
        const QLabel *title = nullptr;
        // The title is found by its text; if more than one label matched, the last one would be
        // used.
        for (const QLabel *label : pane->findChildren<QLabel *>())
            if (label->text() == "OCR Results" || label->text() == "Translation")
                title = label;
        ASSERT_TRUE(title);
        const QRect icon = pane->copyIcon()->geometry();
        // QRect::right() is left + width - 1, so the extra -1 gives the empty pixels between them;
        // e.g. title right 99 and icon left 106 give a gap of 6.
        const int gap = icon.left() - title->geometry().right() - 1;
        EXPECT_EQ(gap, pane->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing))
            << title->text().toStdString();
        EXPECT_GT(gap, 0) << title->text().toStdString();
        EXPECT_EQ(icon.center().y(), title->geometry().center().y()) << "centred on one row";
    }
}

TEST_F(TextPaneTest, OnlyUserEditsAreReportedAsEdits)
{
    QStringList edits;
    // Only textEdited is recorded; a programmatic setText must emit nothing on it.
    QObject::connect(ocr(), &TextPane::textEdited, [&](const QString &t) { edits << t; });
    ocr()->setText("from the model");
    EXPECT_TRUE(edits.isEmpty());
    ocr()->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(ocr()->editor(), "!");
    // value() yields an empty string on an empty list, so a missing emission fails the comparison
    // instead of crashing.
    EXPECT_EQ(edits.value(edits.size() - 1), "from the model!");
}

// --- Escape monitor ---

TEST(EscapeMonitor, EscapeKeyDownPostsOnceAndNothingIsConsumed)
{
    QLineEdit field;
    field.show();
    // The window must be active and the field focused for key events sent to the window handle to
    // reach it.
    field.activateWindow();
    field.setFocus();
    // Activation and focus arrive asynchronously, hence the polling wait.
    QTRY_VERIFY(field.hasFocus());
    int escapesSeen = 0;
    // Counts Escape presses reaching the field and returns false, so it never consumes them and
    // the field still gets every key.
    class Spy : public QObject
    {
    public:
        explicit Spy(int &n) : m_n(n) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                ++m_n;
            return false;
        }
        int &m_n;
    } spy(escapesSeen);
    field.installEventFilter(&spy);

    NotificationCounter closed(NotificationNames::OCRViewClosed);
    EscapeMonitor monitor;
    // From here on the monitor sees application key events until remove() is called.
    monitor.install();
    // Sending to the window handle takes the same route as real input, so a global monitor sees it
    // too.
    QTest::keyPress(field.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(closed.count, 1);
    EXPECT_EQ(escapesSeen, 1) << "the Escape still reaches the widget";
    QTest::keyRelease(field.windowHandle(), Qt::Key_Escape);
    QTest::keyClick(field.windowHandle(), Qt::Key_A);
    QTest::keyClick(field.windowHandle(), Qt::Key_Shift);
    EXPECT_EQ(closed.count, 1) << "key-up, other keys and modifiers post nothing";
    // The A key typed its letter, showing the monitor let ordinary keys through.
    EXPECT_EQ(field.text(), "a");
    // After remove() a further Escape posts nothing, so the count stays at 1.
    monitor.remove();
    QTest::keyClick(field.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(closed.count, 1);
}

// --- popover placement ---

struct PlacementCase
{
    const char *name;
    QRect anchor;
    QPoint expected;
};

void PrintTo(const PlacementCase &c, std::ostream *out)
{
    *out << c.name;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(PlacementTest, HangsUnderTheIconAndStaysOnTheScreen)
{
    // Expected points below, with a 500x700 popover: topPanel 761 = 1000 + 22/2 - 500/2 and y 22
    // is the anchor's bottom; rightCorner is held at 1420 = 1920 - 500; leftCorner is held at 0.
    const QRect available(0, 0, 1920, 1050);
    EXPECT_EQ(ResultPopover::placement(GetParam().anchor, QSize(500, 700), available),
              GetParam().expected)
        << GetParam().name;
}

// bottomPanel's anchor lies below the 1050-high area, so y becomes 1050 - 700 = 350; an empty
// anchor puts the popover at the area's top-right corner, (1420, 0).
INSTANTIATE_TEST_SUITE_P(
    Trays, PlacementTest,
    ::testing::Values(PlacementCase{"topPanel", QRect(1000, 0, 22, 22), QPoint(761, 22)},
                      PlacementCase{"bottomPanel", QRect(1000, 1054, 22, 22), QPoint(761, 350)},
                      PlacementCase{"rightCorner", QRect(1896, 0, 22, 22), QPoint(1420, 22)},
                      PlacementCase{"leftCorner", QRect(2, 0, 22, 22), QPoint(0, 22)},
                      PlacementCase{"noTray", QRect(), QPoint(1420, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResultPopover, NewContentReplacesTheOldInPlaceWhileShown)
{
    ResultPopover popover;
    // QPointer turns null when the label is deleted, so the test can see that the old content was
    // destroyed.
    QPointer<QWidget> first = new QLabel("first");
    popover.setContent(first);
    // An empty anchor is enough here; placement is checked separately above.
    popover.showAt(QRect());
    ASSERT_TRUE(popover.isShown());
    // A window resized to nothing is unmapped by the platform and mapped again: a flicker, and
    // the window manager may move the focus meanwhile.
    struct EmptySizes : QObject
    {
        int count = 0;
        // Counts resizes to an empty size; any such resize would mean the window was collapsed
        // between contents.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize &&
                static_cast<QResizeEvent *>(event)->size().isEmpty())
                ++count;
            return false;
        }
    } emptySizes;
    // Installed on the popover after it is shown, so only resizes caused by the swap are counted.
    popover.installEventFilter(&emptySizes);
    auto *second = new QLabel("second");
    popover.setContent(second);
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(popover.content(), second);
    // Polls the event loop, so a deletion posted there is also seen.
    QTRY_VERIFY(first.isNull());
    QTRY_VERIFY(second->isVisible());
    // The popover takes on the new content's size hint without passing through an empty size.
    EXPECT_EQ(popover.size(), second->sizeHint());
    EXPECT_EQ(emptySizes.count, 0);
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(popover.windowType(), Qt::Tool) << "a popup would close on outside clicks";
}

// --- the whole result view ---

class ResultViewTest : public ::testing::Test
{
protected:
    // Members are built in declaration order: the temporary directory exists before the store
    // writes its file, and the store exists before LumenoObject reads it. Destruction runs in
    // reverse, so the directory is removed last.
    ResultViewTest()
        : m_store(m_dir.path() + "/defaults.json"), m_lumeno(m_store),
          m_view(new ContentView(&m_lumeno, capture()))
    {
        m_view.show();
    }

    // An 80x40 white image stands as the captured screen region.
    static QImage capture()
    {
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }

    ContentView *model() { return m_view.contentView(); }

    QTemporaryDir m_dir;
    UserDefaults m_store;
    LumenoObject m_lumeno;
    ResultView m_view;
};

// The width follows each mode change with no event loop turn: 120 for OCR, 60 for google, and 120
// again for baidu.
TEST_F(ResultViewTest, TheOcrButtonFollowsTheModeAtOnce)
{
    EXPECT_EQ(m_view.ocrButton()->text(), "OCR");
    EXPECT_EQ(m_view.ocrButton()->width(), 120);
    m_lumeno.setOcrModeType(OcrModeType::google);
    EXPECT_EQ(m_view.ocrButton()->width(), 60);
    m_lumeno.setOcrModeType(OcrModeType::baidu);
    EXPECT_EQ(m_view.ocrButton()->width(), 120);
}

TEST_F(ResultViewTest, TheTargetMenuListsTheNamesAndRelabelsTranslateWithTheCode)
{
    EXPECT_EQ(m_view.translateButton()->text(), "Translate(to en)");
    const QList<QAction *> rows = m_view.targetMenuButton()->menu()->actions();
    // The menu has 26 rows, each matching languageArray at the same index.
    ASSERT_EQ(rows.size(), 26);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows.at(i)->text(), LanguageTables::languageArray().at(i));
    // languageArray and translateTargetArray are read as parallel by index, so one index gives
    // both the name and its code.
    const int japanese = LanguageTables::languageArray().indexOf("Japanese");
    ASSERT_GE(japanese, 0);
    // Triggering the row updates both the button label and the stored code and name on
    // LumenoObject.
    rows.at(japanese)->trigger();
    const QString code = LanguageTables::translateTargetArray().at(japanese);
    EXPECT_EQ(m_view.translateButton()->text(), "Translate(to " + code + ")");
    EXPECT_EQ(m_lumeno.translateTargetCode(), code);
    EXPECT_EQ(m_lumeno.selectedTranslateName(), "Japanese");
}

TEST_F(ResultViewTest, PanesAndModelStayInStepBothWays)
{
    TextPane *ocr = m_view.textTabView()->ocrPane();
    model()->setOcrString("Hello");
    EXPECT_EQ(ocr->text(), "Hello");
    ocr->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(ocr->editor(), " world");
    EXPECT_EQ(model()->ocrString(), "Hello world");
    model()->setTranslateString("Bonjour");
    EXPECT_EQ(m_view.textTabView()->translationPane()->text(), "Bonjour");
    // No caret move here, so "!" may land anywhere; only its presence in the model is checked.
    QTest::keyClicks(m_view.textTabView()->translationPane()->editor(), "!");
    EXPECT_TRUE(model()->translateString().contains("!"));
}

// A plain-text editor reads a no-break space back as a space and the Unicode line and paragraph
// separators as line feeds; the clipboard must get what the model holds, as translation does.
TEST_F(ResultViewTest, CopyWritesTheBoundStringExactly)
{
    TextPane *ocr = m_view.textTabView()->ocrPane();
    const QString bound = QString::fromUtf16(u"no\u00A0break\u2028line\u2029paragraph\nfeed");
    model()->setOcrString(bound);
    QTest::mouseClick(ocr->copyIcon(), Qt::LeftButton);
    // Compared with the bound string, not with the editor's text, which holds the characters in
    // normalised form.
    EXPECT_EQ(QApplication::clipboard()->text(), bound);

    model()->setTranslateString(bound);
    QTest::mouseClick(m_view.textTabView()->translationPane()->copyIcon(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), bound);
}

// The no-break space and line separator must survive an append; only the typed "!" may change the
// model.
TEST_F(ResultViewTest, AnEditKeepsTheCharactersItDidNotTouch)
{
    TextPane *ocr = m_view.textTabView()->ocrPane();
    const QString bound = QString::fromUtf16(u"no\u00A0break\u2028line");
    model()->setOcrString(bound);
    ocr->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(ocr->editor(), "!");
    EXPECT_EQ(model()->ocrString(), bound + "!");
    QTest::mouseClick(ocr->copyIcon(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), bound + "!");
}

TEST_F(ResultViewTest, TheSpinnerShowsWhileLoadingAndLeavesNoGapOtherwise)
{
    const int translateX = m_view.translateButton()->x();
    EXPECT_FALSE(m_view.loading()->isVisible());
    model()->setShowLoading(true);
    // The layout moves the button in a later event-loop pass, hence the polling.
    QTRY_VERIFY(m_view.translateButton()->x() > translateX);
    EXPECT_TRUE(m_view.loading()->isVisible());
    // The shift is the 24-pixel spinner plus one layout spacing; once loading stops it must return
    // exactly, leaving no gap.
    EXPECT_EQ(m_view.translateButton()->x() - translateX, 24 + ResultView::kSpacing);
    model()->setShowLoading(false);
    QTRY_COMPARE(m_view.translateButton()->x(), translateX);
}

TEST_F(ResultViewTest, TheAlertHasNoTitleAndOneOkThatClearsTheFlag)
{
    // The flag is set before the message; the alert must show the message that comes after it.
    model()->setIsShowAlert(true);
    model()->setAlertMessage("Something went wrong");
    QMessageBox *alert = m_view.alert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    // The message box has an empty title and a single OK; clicking it resets the model's flag.
    EXPECT_EQ(alert->windowTitle(), "");
    EXPECT_EQ(alert->text(), "Something went wrong");
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().at(0)->text(), "OK");
    alert->buttons().at(0)->click();
    EXPECT_FALSE(model()->isShowAlert());
    // After the alert closes, the model-to-pane binding must still work.
    model()->setOcrString("kept");
    EXPECT_EQ(m_view.textTabView()->ocrPane()->text(), "kept");
}

// A reply may come long after the popover was closed, even while the next capture runs: it
// writes the state, and the closed view shows no alert for it.
TEST_F(ResultViewTest, AClosedViewKeepsTheAlertStateButShowsNoAlert)
{
    // Hidden first, so the alert state arrives while there is no shown view to hold a dialog.
    m_view.hide();
    model()->showServerUnreachableAlert();
    // Gives any posted show of an alert a chance to run before the checks.
    QTest::qWait(50);
    EXPECT_TRUE(model()->isShowAlert());
    EXPECT_EQ(model()->alertMessage(), kServerUnreachableMessage);
    // The alert may not exist at all, or may exist but be hidden; either passes.
    EXPECT_FALSE(m_view.alert() && m_view.alert()->isVisible());
    // Also scans every top-level window, so a message box created elsewhere would also fail the
    // test.
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox *>(window) && window->isVisible());
}

TEST_F(ResultViewTest, AnOpenAlertGoesWithItsViewAndKeepsItsState)
{
    model()->setIsShowAlert(true);
    model()->setAlertMessage("Something went wrong");
    ASSERT_TRUE(m_view.alert() && m_view.alert()->isVisible());
    // Hiding the view takes the shown alert down with it, while the model flag stays set.
    m_view.hide();
    ASSERT_TRUE(m_view.alert());
    EXPECT_FALSE(m_view.alert()->isVisible());
    EXPECT_TRUE(model()->isShowAlert()) << "closing the view is no answer to the alert";
    // Showing the view again restores the dialog from the still-set state.
    m_view.show();
    ASSERT_TRUE(m_view.alert());
    EXPECT_TRUE(m_view.alert()->isVisible()) << "a shown view shows its state";
    EXPECT_EQ(m_view.alert()->text(), "Something went wrong");
}

TEST_F(ResultViewTest, CloseButtonAndEscapePostClosedWhileShownOnly)
{
    NotificationCounter closed(NotificationNames::OCRViewClosed);
    // The close button posts OCRViewClosed once.
    m_view.closeButton()->click();
    EXPECT_EQ(closed.count, 1);
    // Escape on the view's own window posts a second time.
    QTest::keyPress(m_view.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(closed.count, 2);
    m_view.hide();
    QWidget other;
    other.show();
    // Once the view is hidden, an Escape in another window must post nothing.
    QTest::keyPress(other.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(closed.count, 2) << "a hidden result view no longer listens";
}

TEST_F(ResultViewTest, EscapeInTheTargetMenuClosesOnlyTheMenu)
{
    NotificationCounter closed(NotificationNames::OCRViewClosed);
    QMenu *menu = m_view.targetMenuButton()->menu();
    bool opened = false;
    // The button runs the menu in its own event loop; the key reaches the menu's window there.
    QTimer::singleShot(0, menu, [&] {
        // qWaitFor spins a nested loop until the menu is really on screen; opened records whether
        // it ever was.
        opened = QTest::qWaitFor([&] { return menu->isVisible(); });
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
    });
    // Blocks inside the menu's own loop until the timer's Escape closes it.
    QTest::mouseClick(m_view.targetMenuButton(), Qt::LeftButton);
    ASSERT_TRUE(opened);
    // The Escape must close the menu without posting OCRViewClosed; the view remains visible.
    QTRY_VERIFY(!menu->isVisible());
    EXPECT_EQ(closed.count, 0) << "the popover must stay open with its text";
    EXPECT_TRUE(m_view.isVisible());
    QTest::keyClick(m_view.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(closed.count, 1) << "Escape on the popover itself still closes it";
}

TEST_F(ResultViewTest, IsFiveHundredWideWithTheCloseButtonOverTheImage)
{
    // The view is exactly 500 wide.
    EXPECT_EQ(m_view.width(), 500);
    const QRect close = m_view.closeButton()->geometry();
    const QRect image = m_view.imageTabView()->geometry();
    EXPECT_TRUE(image.contains(close)) << "the whole button floats over the image";
    // The close button's top-left matches the image pane's, and the whole button lies inside the
    // image.
    EXPECT_EQ(close.topLeft(), image.topLeft()) << "in the top-leading corner, inside the padding";
    // The button's geometry equals its icon size, so it has no clickable margin around the symbol.
    EXPECT_EQ(close.size(), m_view.closeButton()->iconSize()) << "no dead area around the symbol";
}

} // namespace

namespace {

// A result view in its popover, over a state of its own.
struct PopoverWithView
{
    // view is built by its member initializer, declared after popover, so it exists before this
    // body hands it over.
    PopoverWithView() { popover.setContent(view); }

    QTemporaryDir dir;
    // The defaults file sits in dir, which is declared first and therefore outlives the store.
    UserDefaults store{dir.path() + "/defaults.json"};
    LumenoObject lumeno{store};
    ResultPopover popover;
    ResultView *view =
        new ResultView(new ContentView(&lumeno, QImage(20, 20, QImage::Format_RGB32)));
};

TEST(ResultAlert, StaysOnTheScreenWhenThePopoverHangsAtItsEdge)
{
    PopoverWithView shown;
    ResultPopover &popover = shown.popover;
    ResultView *view = shown.view;
    // An empty anchor puts the popover in the top-right corner, where a wide alert could spill
    // off-screen.
    popover.showAt(QRect());
    view->contentView()->setIsShowAlert(true);
    view->contentView()->setAlertMessage(
        "No returned value. Remote server is unaccessible, please contact the support team.");
    ASSERT_TRUE(view->alert());
    // The popover's own screen is used, since the alert must fit the screen the popover is on.
    const QRect available = popover.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(view->alert()->geometry()))
        << view->alert()->geometry().x() << "," << view->alert()->geometry().y() << " "
        << view->alert()->width() << "x" << view->alert()->height();
}

// The tray icon at each corner of the screen, the alert written as the recognition and
// translation roads write it: the flag first, then the message.
class ResultAlertAtTray : public ::testing::TestWithParam<Qt::Corner>
{
};

TEST_P(ResultAlertAtTray, LiesInsideTheScreenOnceItHasItsText)
{
    PopoverWithView shown;
    ResultPopover &popover = shown.popover;
    ResultView *view = shown.view;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // A 22x22 icon is moved flush into the chosen corner of the primary screen's available area.
    QRect icon(QPoint(), QSize(22, 22));
    switch (GetParam()) {
    case Qt::TopLeftCorner:
        icon.moveTopLeft(available.topLeft());
        break;
    case Qt::TopRightCorner:
        icon.moveTopRight(available.topRight());
        break;
    case Qt::BottomLeftCorner:
        icon.moveBottomLeft(available.bottomLeft());
        break;
    case Qt::BottomRightCorner:
        icon.moveBottomRight(available.bottomRight());
        break;
    }
    popover.showAt(icon);

    view->contentView()->setIsShowAlert(true);
    view->contentView()->setAlertMessage(
        "No returned value. Remote server is unaccessible, please contact the support team.");
    // The alert may appear only after the message arrives, so the test polls for it.
    QTRY_VERIFY(view->alert() && view->alert()->isVisible());
    // frameGeometry includes the window frame, so the title bar and borders must also stay on
    // screen.
    const QRect box = view->alert()->frameGeometry();
    EXPECT_TRUE(available.contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    // The shown text must be the final message, not a state from before the message was set.
    EXPECT_EQ(view->alert()->text(), view->contentView()->alertMessage());
}

// Names the instances; at() throws for a corner missing from the map, and only these four are
// instantiated.
std::string cornerName(const ::testing::TestParamInfo<Qt::Corner> &info)
{
    static const std::map<Qt::Corner, std::string> names{{Qt::TopLeftCorner, "topLeft"},
                                                         {Qt::TopRightCorner, "topRight"},
                                                         {Qt::BottomLeftCorner, "bottomLeft"},
                                                         {Qt::BottomRightCorner, "bottomRight"}};
    return names.at(info.param);
}

INSTANTIATE_TEST_SUITE_P(Corners, ResultAlertAtTray,
                         ::testing::Values(Qt::TopLeftCorner, Qt::TopRightCorner,
                                           Qt::BottomLeftCorner, Qt::BottomRightCorner),
                         cornerName);

} // namespace
