// The Screenshot portal's side of the Wayland desktop, against a fake portal on a bus of the
// test's own: its answers, the file it hands over, and the cut of its picture into screens.
#include "FakeScreenshotPortal.h"
#include "OutputCapture.h"
#include "PrivateSessionBus.h"
#include "WaylandTestKit.h"
#include "wayland/PortalScreenshot.h"
#include "wayland/ScreenshotReply.h"
#include "wayland/WaylandDesktop.h"
#include "wayland/WaylandScreens.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace lumeno;
using namespace lumeno::test;
using namespace std::chrono_literals;

namespace {

// Encodes the image as PNG into an in-memory buffer, giving the bytes that the fake portal's file
// or a HeldPicture pipe hands to the program.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// True only if the file opens and every byte is written, so a short write counts as failure. The
// empty_file case passes a non-null but empty array, so it reaches here and expects a zero-length
// file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The portal's answer and the cut -------------------------------------------------------------

namespace {

// One way a portal reply ends without an image: the portal's response code, what the handed-over
// file holds, an optional uri, and the exact reason the program must give.
struct ReplyCase
{
    const char *name;
    uint response;
    // Written into the test's folder as "shot.png" unless null; the uri names it unless `uri`
    // is given.
    QByteArray file;
    // Null means the local-file URL of shot.png. An empty string sends an empty uri, which the
    // no_uri case expects to read as "sent no picture".
    const char *uri;
    const char *why;
};

// gtest prints the parameter with this, so failures and listings show the case's name and not a
// dump of its bytes.
void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

// Carries only the parameter type; every case runs the one test below.
class PortalReplyRoads : public ::testing::TestWithParam<ReplyCase>
{
};

} // namespace

TEST_P(PortalReplyRoads, EndsWithoutAnImageForOneReasonAndLeavesNoFileOfTheProgramsReading)
{
    const ReplyCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    // A null file leaves shot.png absent, so the no_file case reaches the read and gets the
    // system's error text in its reason.
    if (!c.file.isNull()) {
        ASSERT_TRUE(writeFile(path, c.file));
    }
    // Each case without its own uri points at shot.png, whether or not the file was written.
    const QString uri = c.uri ? QString::fromLatin1(c.uri) : QUrl::fromLocalFile(path).toString();
    const ScreenshotReply::Picture picture =
        ScreenshotReply::read(c.response, {{QStringLiteral("uri"), uri}});
    EXPECT_FALSE(picture.image.has_value());
    EXPECT_EQ(picture.why, QString::fromLatin1(c.why));
    // Only a successful response naming the test's own file hands a file over. For every other
    // case nothing was written or another uri was used, so the check holds trivially there.
    EXPECT_FALSE(QFile::exists(path) && c.response == 0 && !c.uri)
        << "a file handed over is removed also when it holds no image";
}

// The lambda turns each case's name into its test name. Those names must stay unique and contain
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Roads, PortalReplyRoads,
    ::testing::Values(
        ReplyCase{"refused", 1, {}, nullptr, "the desktop's screenshot permission was refused"},
        ReplyCase{"failed",
                  2,
                  {},
                  nullptr,
                  "the desktop took no screenshot; its screenshot permission may be off"},
        ReplyCase{"not_an_image", 0, "<html>not a picture</html>", nullptr,
                  "the desktop's screenshot is not an image"},
        ReplyCase{"empty_file", 0, "", nullptr, "the desktop's screenshot is not an image"},
        ReplyCase{"no_file",
                  0,
                  {},
                  nullptr,
                  "the desktop's screenshot could not be read: No such file or directory"},
        ReplyCase{"not_a_local_file",
                  0,
                  {},
                  "https://127.0.0.1/shot.png",
                  "the desktop's screenshot is not a local file"},
        ReplyCase{"no_uri", 0, {}, "", "the desktop's screenshot portal sent no picture"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PortalReply, APictureIsReadIntoMemoryAndItsFileRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.png"));
    // A 64x32 picture with its left 32x32 square red, so the pixel comparison catches a mirrored
    // or shifted read.
    const QImage shot = picture({64, 32}, {{{0, 0, 32, 32}, Qt::red}});
    ASSERT_TRUE(writeFile(path, png(shot)));
    const ScreenshotReply::Picture picture =
        ScreenshotReply::read(0, {{QStringLiteral("uri"), QUrl::fromLocalFile(path).toString()}});
    ASSERT_TRUE(picture.image.has_value()) << picture.why.toStdString();
    // QImage equality also compares formats, so the decoded PNG is brought to RGB32 before its
    // pixels are compared with the drawn picture.
    EXPECT_EQ(picture.image->convertToFormat(QImage::Format_RGB32), shot);
    EXPECT_FALSE(QFile::exists(path));
}

namespace {

// One screen layout: each screen's Qt geometry and ratio, the size of the picture the portal
// returns, and the rectangle of that picture each screen's image must come from, in the same order
// as the screens.
struct CutCase
{
    const char *name;
    QList<QPair<QRect, qreal>> screens;
    // The picture the portal gave: its size and, in its pixels, what each screen shows.
    QSize picture;
    QList<QRect> areas;
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.name;
}

class DesktopPictureCut : public ::testing::TestWithParam<CutCase>
{
};

// Area i is painted in colour i, so a case can have at most three screens.
const QList<QColor> kColours{Qt::red, Qt::green, Qt::blue};

} // namespace

// Screens are cut out of one picture whose areas each have their own colour and a white corner
// mark. For "second_output_at_scale_2", screen 0's area is 3840x2160 but its frame is 1920x1080 at
// ratio 1, so its image must be 1920x1080. Screen 1 is 960x540 at ratio 2, so its image is also
// 1920x1080, taken from x 3840.
TEST_P(DesktopPictureCut, EachScreenGetsItsFrameTimesItsRatioInDevicePixels)
{
    const CutCase &c = GetParam();
    QList<QPair<QRect, QColor>> areas;
    for (qsizetype i = 0; i < c.areas.size(); ++i)
        areas.append({c.areas[i], kColours[i]});
    // A white mark at each area's top-left corner, 4 x 4 picture pixels, shows the cut's origin.
    QImage whole = picture(c.picture, areas);
    for (const QRect &area : c.areas)
        QPainter(&whole).fillRect(QRect(area.topLeft(), QSize(4, 4)), Qt::white);
    // The same list is given for both screen arguments of the cut.
    const QList<DesktopScreen> screens = WaylandScreens::withNativeOrigins(qtScreens(c.screens));
    const DesktopGrab grab = ScreenshotReply::cutPerScreen(whole, screens, screens);
    // A refused cut returns no images. The assertion stops before indexing them and prints the
    // reason.
    ASSERT_EQ(grab.images.size(), size_t(screens.size())) << grab.why.toStdString();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        ASSERT_TRUE(grab.images[size_t(i)].has_value());
        const QImage &image = *grab.images[size_t(i)];
        const qreal ratio = screens[i].devicePixelRatio;
        EXPECT_EQ(image.size(), (screens[i].frame.size() * ratio).toSize()) << i;
        EXPECT_EQ(image.devicePixelRatio(), ratio);
        // A white top-left pixel shows the cut began at the area's origin. The colour at the
        // centre and bottom-right shows it did not run into a neighbour's area.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << i;
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), kColours[i]) << i;
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), kColours[i]) << i;
    }
}

// At scale 1, each area equals its screen's geometry because the layout's top-left is at 0,0. In
// the third case, the 1800x1200 picture is the bounding box of the three screens, and the primary
// is neither leftmost nor topmost.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DesktopPictureCut,
    ::testing::Values(
        // Measured: xdg-desktop-portal-wlr's picture of two 1920x1080 outputs is 3840x1080 ...
        CutCase{"two_outputs_at_scale_1",
                {{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 1920, 1080}, 1.0}},
                {3840, 1080},
                {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}},
        // ... and with the second at scale 2 (960x540 points) 5760x2160: the whole layout at
        // the largest scale, the first output drawn twice its size.
        CutCase{"second_output_at_scale_2",
                {{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 960, 540}, 2.0}},
                {5760, 2160},
                {{0, 0, 3840, 2160}, {3840, 0, 1920, 1080}}},
        CutCase{
            "primary_not_leftmost_and_a_screen_above",
            {{{1000, 600, 800, 600}, 1.0}, {{0, 600, 1000, 600}, 1.0}, {{1000, 0, 800, 600}, 1.0}},
            {1800, 1200},
            {{1000, 600, 800, 600}, {0, 600, 1000, 600}, {1000, 0, 800, 600}}}),
    [](const auto &info) { return std::string(info.param.name); });

// A 1920x1080 picture cannot hold two side-by-side 1920x1080 screens at any scale, so the cut
// gives no images and names the picture's size.
TEST(DesktopPictureCut, APictureThatFitsNoLayoutIsRefused)
{
    const QList<DesktopScreen> screens =
        qtScreens({{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 1920, 1080}, 1.0}});
    const DesktopGrab grab =
        ScreenshotReply::cutPerScreen(QImage(1920, 1080, QImage::Format_RGB32), screens, screens);
    EXPECT_TRUE(grab.images.empty());
    EXPECT_EQ(
        grab.why,
        QStringLiteral("the desktop's screenshot (1920 x 1080) fits no layout of the screens"));
}

// Each screen's image must stop sharing data with the whole picture and with the other screen's
// image once written.
TEST(DesktopPictureCut, AScreensImageIsItsOwnOnceWrittenTo)
{
    const QList<DesktopScreen> screens =
        qtScreens({{{0, 0, 100, 50}, 1.0}, {{100, 0, 100, 50}, 1.0}});
    const QImage whole =
        picture({200, 50}, {{{0, 0, 100, 50}, Qt::red}, {{100, 0, 100, 50}, Qt::blue}});
    DesktopGrab grab = ScreenshotReply::cutPerScreen(whole, screens, screens);
    ASSERT_EQ(grab.images.size(), 2u);
    // Filling the first image green must leave the second image blue and the source picture's last
    // red column red.
    grab.images[0]->fill(Qt::green);
    EXPECT_EQ(grab.images[1]->pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(whole.pixelColor(99, 0), QColor(Qt::red));
    // The bottom-right corner being green shows the fill covered the whole first image.
    EXPECT_EQ(grab.images[0]->pixelColor(99, 49), QColor(Qt::green));
}

// The Screenshot portal ------------------------------------------------------------------------

namespace {

// The portal's file as a named pipe that the test fills when it chooses: whoever reads it waits
// in the read until then, so the test can act while the program is reading. A writer thread
// lets the picture through at release(), or at the deadline, so that a program that read on the
// test's own thread fails the test instead of hanging it.
class HeldPicture
{
public:
    // The FIFO is created with owner-only access, and the writer thread starts at once to wait for
    // a reader. EXPECT is used because a constructor cannot return from the test on failure.
    HeldPicture(const QString &path, QByteArray bytes)
        : m_path(QFile::encodeName(path)), m_bytes(std::move(bytes))
    {
        EXPECT_EQ(mkfifo(m_path.constData(), 0600), 0) << m_path.constData();
        m_writer = std::thread([this] { write(); });
    }
    // Release comes before the join, so the writer stops waiting whether or not a reader ever
    // came.
    ~HeldPicture()
    {
        release();
        m_writer.join();
    }

    // Whether a reader has the pipe open and waits for its bytes.
    bool isBeingRead() const { return m_reading; }
    // The flag is set under the mutex, so the writer's wait predicate cannot miss it between its
    // check and its sleep.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    // The writer polls every 5 ms for a reader until release or the deadline. Once a reader is
    // there, it holds the bytes until release, or the deadline if release never comes, then writes
    // them all and closes. Closing gives the reader end-of-file.
    void write()
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        int fd = -1;
        // Opening a pipe without a reader fails at once where it does not block.
        while (fd < 0 && !released() && std::chrono::steady_clock::now() < deadline) {
            fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                std::this_thread::sleep_for(5ms);
        }
        // No reader arrived in time: nothing is written and the thread ends.
        if (fd < 0)
            return;
        // Set only after the open succeeded, so a true isBeingRead means a reader has the pipe
        // open.
        m_reading = true;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait_until(lock, deadline, [this] { return m_released; });
        }
        // Blocking is restored so a picture larger than the pipe's buffer waits for the reader
        // instead of failing with EAGAIN partway through.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Partial writes are continued from where they stopped. An error or a zero-byte write ends
        // the loop, and the reader then sees a truncated picture.
        for (qsizetype written = 0; written < m_bytes.size();) {
            const ssize_t n = ::write(fd, m_bytes.constData() + written, m_bytes.size() - written);
            if (n <= 0)
                break;
            written += n;
        }
        ::close(fd);
    }

    bool released()
    {
        const std::lock_guard lock(m_mutex);
        return m_released;
    }

    QByteArray m_path;
    QByteArray m_bytes;
    // Atomic because the writer thread sets it while the test thread polls it.
    std::atomic_bool m_reading = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex; the writer reads it both in the open loop and in the wait.
    bool m_released = false;
    std::thread m_writer;
};

class PortalScreenshotTest : public ::testing::Test
{
protected:
    // A picture of `size` in the test's folder, as the portal leaves one; its uri.
    QVariantMap pictureFile(QSize size, QImage *written = nullptr)
    {
        // The image's top-left quarter is red. The file is written as PNG at m_file, the path
        // every test's portal answer names.
        const QImage image = picture(size, {{QRect(QPoint(), size / 2), Qt::red}});
        EXPECT_TRUE(writeFile(m_file, png(image)));
        if (written)
            *written = image;
        return {{QStringLiteral("uri"), QUrl::fromLocalFile(m_file).toString()}};
    }

    using Answer = FakeScreenshotPortal::Answer;

    // Each call replaces the fake portal with one giving this response, these results, this timing
    // of the answer, and whether the host registry is offered.
    void serve(uint response, QVariantMap results = {}, Answer answer = Answer::AfterTheReply,
               bool registry = true)
    {
        m_portal.reset(); // its object path and name free for the next
        m_portal = std::make_unique<FakeScreenshotPortal>(
            m_portalBus,
            FakeScreenshotPortal::Options{answer, response, std::move(results), registry});
    }

    // Checks the answer rule for one request: the callback never runs inside take, runs on the
    // main thread, and runs exactly once.
    ScreenshotReply::Picture take(PortalScreenshot &shots)
    {
        int answers = 0;
        ScreenshotReply::Picture got;
        shots.take([&](ScreenshotReply::Picture picture) {
            EXPECT_TRUE(onMainThread());
            ++answers;
            got = std::move(picture);
        });
        EXPECT_EQ(answers, 0) << "never before take returns";
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers > 0; }, kDeadlineMs));
        // One more event pass, so a duplicate answer that was already queued is counted before the
        // final check.
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, 1);
        return got;
    }

    // A request that timed out unanswered, then a second one that waits long enough, asked of
    // the portal; second gets the second's answer.
    void timeOutThenAskAgain(PortalScreenshot &shots,
                             std::function<void(ScreenshotReply::Picture)> second)
    {
        // The caller's portal never answers, so the first request ends by its 300 ms timeout.
        shots.setTimeout(300ms);
        bool first = false;
        shots.take([&](ScreenshotReply::Picture) { first = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return first; }, kDeadlineMs));
        // The second request gets the full test deadline, so it is still waiting when the test
        // answers it.
        shots.setTimeout(std::chrono::milliseconds(kDeadlineMs));
        shots.take(std::move(second));
        // Waits until the fake portal has seen both requests, so the test can answer them as the
        // first (index 0) and second (index 1).
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_portal->requestCount() == 2; }, kDeadlineMs));
    }

    // One private bus with two connections: the fake portal serves on "portal", and the code under
    // test calls from "client".
    test::PrivateSessionBus m_bus;
    QDBusConnection m_portalBus = m_bus.connect(QStringLiteral("portal"));
    QDBusConnection m_clientBus = m_bus.connect(QStringLiteral("client"));
    std::unique_ptr<FakeScreenshotPortal> m_portal;
    QTemporaryDir m_dir;
    // Built from m_dir, which is declared just above and therefore constructed first.
    QString m_file = m_dir.filePath(QStringLiteral("out.png"));
    // The uri of m_file without writing it, for tests where a HeldPicture pipe takes that path.
    QVariantMap m_fileUri{{QStringLiteral("uri"), QUrl::fromLocalFile(m_file).toString()}};
};

} // namespace

TEST_F(PortalScreenshotTest, AsksForTheWholeDesktopWithoutDialogAfterRegisteringTheAppId)
{
    QImage written;
    serve(0, pictureFile({64, 48}, &written));
    PortalScreenshot shots(m_clientBus);
    const ScreenshotReply::Picture got = take(shots);
    ASSERT_TRUE(got.image.has_value()) << got.why.toStdString();
    EXPECT_EQ(got.image->convertToFormat(QImage::Format_RGB32), written);
    EXPECT_FALSE(QFile::exists(m_file));
    // The app id is registered before the first Screenshot call. The parent window is empty, no
    // dialog is asked for, and a request token is sent.
    EXPECT_EQ(m_portal->calls,
              (QStringList{QStringLiteral("Register lumeno-ocr"), QStringLiteral("Screenshot")}));
    EXPECT_EQ(m_portal->lastParentWindow, QString());
    EXPECT_EQ(m_portal->lastOptions.value(QStringLiteral("interactive")), QVariant(false));
    EXPECT_FALSE(m_portal->lastOptions.value(QStringLiteral("handle_token")).toString().isEmpty());

    // Once per connection: the second capture only asks for its picture.
    serve(0, pictureFile({64, 48}));
    // A new fake portal records only this request's calls, so the absence of Register shows the
    // same client connection does not register again.
    EXPECT_TRUE(take(shots).image.has_value());
    EXPECT_EQ(m_portal->calls, QStringList{QStringLiteral("Screenshot")});
}

TEST_F(PortalScreenshotTest, HearsAnAnswerSentBeforeTheCallsOwnReply)
{
    // The portal emits its response before the call returns, so the client must already be
    // listening for it.
    serve(0, pictureFile({10, 10}), Answer::BeforeTheReply);
    PortalScreenshot shots(m_clientBus);
    const ScreenshotReply::Picture got = take(shots);
    EXPECT_TRUE(got.image.has_value()) << got.why.toStdString();
}

TEST_F(PortalScreenshotTest, ARefusalAFailedCallAndNoPortalEachSayWhy)
{
    PortalScreenshot shots(m_clientBus);
    // No fake portal is served yet, so nothing owns the portal's name on the bus.
    EXPECT_EQ(take(shots).why, QStringLiteral("the desktop offers no screenshot portal"));
    serve(1);
    EXPECT_EQ(take(shots).why, QStringLiteral("the desktop's screenshot permission was refused"));
    serve(0, {}, Answer::CallFails);
    EXPECT_EQ(take(shots).why,
              QStringLiteral("the desktop's screenshot portal failed: not allowed"));
}

TEST_F(PortalScreenshotTest, APortalWithoutTheHostRegistryIsNoFault)
{
    // The fake offers no host registry; the capture still succeeds and nothing is printed.
    serve(0, pictureFile({10, 10}), Answer::AfterTheReply, false);
    PortalScreenshot shots(m_clientBus);
    test::OutputCapture output;
    EXPECT_TRUE(take(shots).image.has_value());
    EXPECT_EQ(output.text(), QString());
}

TEST_F(PortalScreenshotTest, NoAnswerInTimeIsARefusalAndALateFileIsStillRemoved)
{
    serve(0, {}, Answer::Never);
    PortalScreenshot shots(m_clientBus);
    // 300 ms is the limit behind the "0.3 s" in the expected reason.
    shots.setTimeout(300ms);
    int answers = 0;
    ScreenshotReply::Picture got;
    shots.take([&](ScreenshotReply::Picture picture) {
        ++answers;
        got = std::move(picture);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers > 0; }, kDeadlineMs));
    EXPECT_FALSE(got.image.has_value());
    EXPECT_EQ(got.why,
              QStringLiteral("the desktop's screenshot portal did not answer within 0.3 s"));

    // The late answer still hands over a file. The program must remove it but must not call the
    // callback a second time.
    m_portal->respond(0, pictureFile({10, 10}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(m_file); }, kDeadlineMs));
    EXPECT_EQ(answers, 1);
}

// xdg-desktop-portal-wlr writes every picture to one path: the late answer of a request that
// timed out must not take away the picture of the request after it.
TEST_F(PortalScreenshotTest, ALateAnswerLeavesTheNextRequestsPictureUntilThatIsRead)
{
    serve(0, {}, Answer::Never);
    PortalScreenshot shots(m_clientBus);
    std::optional<ScreenshotReply::Picture> second;
    ASSERT_NO_FATAL_FAILURE(timeOutThenAskAgain(
        shots, [&](ScreenshotReply::Picture picture) { second = std::move(picture); }));

    QImage written;
    const QVariantMap file = pictureFile({64, 48}, &written);
    // Answers the first, timed-out request with the same path the second request will get, as that
    // portal does.
    m_portal->respond(0, file, 0);
    // Gives the program time to act on the late answer. The file must survive because the second
    // request still waits for it.
    QTest::qWait(300);
    EXPECT_TRUE(QFile::exists(m_file)) << "removed while the next request waits for it";
    // The second request's answer names the same file, which is now read and then removed.
    m_portal->respond(0, file, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.has_value(); }, kDeadlineMs));
    ASSERT_TRUE(second->image.has_value()) << second->why.toStdString();
    EXPECT_EQ(second->image->convertToFormat(QImage::Format_RGB32), written);
    EXPECT_FALSE(QFile::exists(m_file));
}

// A late file stays only while a later request waits: a portal that names its files apart (as
// GNOME's does) leaves none behind.
TEST_F(PortalScreenshotTest, ALateFileIsRemovedOnceTheRequestAfterItIsAnswered)
{
    serve(0, {}, Answer::Never);
    PortalScreenshot shots(m_clientBus);
    bool second = false;
    ASSERT_NO_FATAL_FAILURE(
        timeOutThenAskAgain(shots, [&](ScreenshotReply::Picture) { second = true; }));

    const QVariantMap late = pictureFile({10, 10});
    m_portal->respond(0, late, 0);
    QTest::qWait(300);
    // The second request is refused with no file. Once it is answered, the leftover from the late
    // answer must go.
    m_portal->respond(1, {}, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second; }, kDeadlineMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(m_file); }, kDeadlineMs));
}

TEST_F(PortalScreenshotTest, APictureStillBeingReadAtTheTimeOutIsTheAnswer)
{
    const QImage shot = picture({64, 48}, {{{0, 0, 32, 24}, Qt::red}});
    // The fake portal's answer names the pipe, so the program blocks reading it until release.
    HeldPicture held(m_file, png(shot));
    serve(0, m_fileUri);
    PortalScreenshot shots(m_clientBus);
    shots.setTimeout(300ms);
    int answers = 0;
    ScreenshotReply::Picture got;
    shots.take([&](ScreenshotReply::Picture picture) {
        ++answers;
        got = std::move(picture);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.isBeingRead(); }, kDeadlineMs));
    // The test's event loop kept running while the pipe was held, so the file is read off the main
    // thread, and no answer can have come before release.
    EXPECT_EQ(answers, 0) << "the file is read off the main thread";
    // Past the time-out with the main thread free: the portal has answered, the rest is ours.
    QTest::qWait(600);
    EXPECT_EQ(answers, 0);

    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers > 0; }, kDeadlineMs));
    ASSERT_TRUE(got.image.has_value()) << got.why.toStdString();
    EXPECT_EQ(got.image->convertToFormat(QImage::Format_RGB32), shot);
    EXPECT_FALSE(QFile::exists(m_file));
    // A short wait to catch a second answer, such as one from the timeout, arriving after the
    // picture.
    QTest::qWait(50);
    EXPECT_EQ(answers, 1);
}

TEST_F(PortalScreenshotTest, ADesktopDestroyedWhileItReadsThePictureCallsNothingAndKeepsNothing)
{
    auto desktop = std::make_unique<WaylandDesktop>(m_clientBus, QString(), QString());
    const QList<DesktopScreen> screens = desktop->screens();
    // Frame times ratio is the device-pixel size that fits the one-screen layout, so the grab
    // would succeed if the desktop lived.
    const QSize size = (screens.first().frame.size() * screens.first().devicePixelRatio).toSize();
    HeldPicture held(m_file, png(picture(size, {})));
    serve(0, m_fileUri);
    int answers = 0;
    // The callback owns the only shared_ptr. If the weak_ptr has expired after the desktop is
    // destroyed, the pending work no longer holds the callback.
    auto caller = std::make_shared<int>();
    const std::weak_ptr<int> callerWatch = caller;
    desktop->grabScreens(screens,
                         [&answers, caller = std::move(caller)](DesktopGrab) { ++answers; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.isBeingRead(); }, kDeadlineMs));

    desktop.reset();
    EXPECT_TRUE(callerWatch.expired()) << "the work under way holds none of the caller's things";
    held.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(m_file); }, kDeadlineMs))
        << "the file handed over is removed all the same";
    // The read finishes and its results are delivered only after these waits, so a callback that
    // ran late would be counted before the last check.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(kDeadlineMs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

TEST_F(PortalScreenshotTest, TheDesktopCutsThePictureByItsScreensOrPassesTheRefusalOn)
{
    WaylandDesktop desktop(m_clientBus, QString(), QString());
    const QList<DesktopScreen> screens = desktop.screens();
    // The offscreen platform gives one screen, so one image is expected.
    ASSERT_EQ(screens.size(), 1) << "the offscreen platform's one screen";
    const QSize size = (screens.first().frame.size() * screens.first().devicePixelRatio).toSize();
    QImage written;
    serve(0, pictureFile(size, &written));
    std::optional<DesktopGrab> grab;
    desktop.grabScreens(screens, [&](DesktopGrab g) {
        EXPECT_TRUE(onMainThread());
        grab = std::move(g);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return grab.has_value(); }, kDeadlineMs));
    ASSERT_EQ(grab->images.size(), 1u) << grab->why.toStdString();
    EXPECT_EQ(grab->images[0]->convertToFormat(QImage::Format_RGB32), written);

    // Response 2 must reach the desktop's caller as a grab with no images and the portal's reason
    // unchanged.
    serve(2);
    grab.reset();
    desktop.grabScreens(screens, [&](DesktopGrab g) { grab = std::move(g); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return grab.has_value(); }, kDeadlineMs));
    EXPECT_TRUE(grab->images.empty());
    EXPECT_EQ(
        grab->why,
        QStringLiteral("the desktop took no screenshot; its screenshot permission may be off"));
}
