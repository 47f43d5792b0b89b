// KDE Plasma's side of the Wayland desktop: KWin's raw pictures, and the desktop that asks a fake
// KWin first and a fake Screenshot portal where KWin gives nothing, both on a bus of the test's
// own. Two offscreen screens of ratios 1 and 2, as test_capture_screens.json places them.
#include "FakeScreenshotPortal.h"
#include "PrivateSessionBus.h"
#include "WaylandTestKit.h"
#include "wayland/KWinScreenShot.h"
#include "wayland/WaylandDesktop.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lumeno;
using namespace lumeno::test;

namespace {

// KWin's raw pictures -------------------------------------------------------------------------

struct RawCase
{
    const char *name;
    QImage::Format format;
    // Bytes after each row's pixels, as a compositor's buffer may have them.
    int padding;
    // As the reply gives it; invalid where the reply has none.
    QVariant scale;
    qreal ratio;
};

void PrintTo(const RawCase &c, std::ostream *os)
{
    *os << c.name;
}

class KWinRawPicture : public ::testing::TestWithParam<RawCase>
{
};

// A reply as KWin gives one: the numbers as D-Bus unsigned integers.
QVariantMap rawReply(int width, int height, qsizetype stride, QImage::Format format)
{
    return {{QStringLiteral("type"), QStringLiteral("raw")},
            {QStringLiteral("width"), uint(width)},
            {QStringLiteral("height"), uint(height)},
            {QStringLiteral("stride"), uint(stride)},
            {QStringLiteral("format"), uint(format)}};
}

} // namespace

TEST_P(KWinRawPicture, IsReadRowByRowPastItsPaddingWithKWinsScaleAsItsRatio)
{
    const RawCase &c = GetParam();
    QImage source(5, 3, c.format);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x)
            source.setPixelColor(x, y, QColor(50 * x, 120 * y, 255 - 40 * x));
    }
    const qsizetype row = (qsizetype(source.width()) * source.depth() + 7) / 8;
    const qsizetype stride = row + c.padding;
    QByteArray pixels;
    for (int y = 0; y < source.height(); ++y) {
        pixels.append(reinterpret_cast<const char *>(source.constScanLine(y)), row);
        pixels.append(c.padding, '\xa5');
    }
    QVariantMap reply = rawReply(source.width(), source.height(), stride, c.format);
    if (c.scale.isValid())
        reply.insert(QStringLiteral("scale"), c.scale);

    // The bytes go along with the call: the picture must hold them itself.
    const std::optional<QImage> image = KWinScreenShot::imageFromRaw(reply, std::move(pixels));
    ASSERT_TRUE(image.has_value());
    ASSERT_FALSE(image->isNull());
    EXPECT_EQ(image->format(), c.format);
    EXPECT_EQ(image->size(), source.size());
    EXPECT_EQ(image->devicePixelRatio(), c.ratio);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x)
            EXPECT_EQ(image->pixelColor(x, y), source.pixelColor(x, y)) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, KWinRawPicture,
    ::testing::Values(
        RawCase{"argb32_premultiplied_at_scale_1_5", QImage::Format_ARGB32_Premultiplied, 12, 1.5,
                1.5},
        RawCase{"rgb888_rows_packed_without_scale", QImage::Format_RGB888, 0, {}, 1.0},
        RawCase{"rgba64_at_scale_2", QImage::Format_RGBA64, 8, 2.0, 2.0},
        RawCase{"rgb32_at_a_scale_of_zero", QImage::Format_RGB32, 4, 0.0, 1.0},
        RawCase{"rgbx8888_at_an_endless_scale", QImage::Format_RGBX8888, 4,
                std::numeric_limits<double>::infinity(), 1.0},
        RawCase{"rgb16_at_a_scale_that_is_no_number", QImage::Format_RGB16, 2, std::nan(""), 1.0}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// A reply that the base reply and pixels become by one change; a key changed to an invalid
// variant is left out.
struct BadRawCase
{
    const char *name;
    QVariantMap changes;
    qsizetype pixels = 48;
};

void PrintTo(const BadRawCase &c, std::ostream *os)
{
    *os << c.name;
}

class KWinRawRefusal : public ::testing::TestWithParam<BadRawCase>
{
};

// 4 x 3 pixels of four bytes, 16 bytes a row: 48 bytes.
const QVariantMap kBaseReply = rawReply(4, 3, 16, QImage::Format_RGB32);

QVariantMap with(const QVariantMap &changes)
{
    QVariantMap reply = kBaseReply;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it->isValid())
            reply.insert(it.key(), *it);
        else
            reply.remove(it.key());
    }
    return reply;
}

constexpr qint64 k2To32 = qint64(1) << 32;

} // namespace

TEST_P(KWinRawRefusal, NumbersThatDoNotFitTogetherGiveNoPicture)
{
    const BadRawCase &c = GetParam();
    ASSERT_TRUE(KWinScreenShot::imageFromRaw(kBaseReply, QByteArray(48, '\x7f')).has_value())
        << "the reply without the change is read";
    const std::optional<QImage> image =
        KWinScreenShot::imageFromRaw(with(c.changes), QByteArray(c.pixels, '\x7f'));
    EXPECT_FALSE(image.has_value()) << (image->isNull() ? "a null image" : "an image");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, KWinRawRefusal,
    ::testing::Values(
        BadRawCase{"pixels_one_byte_short", {}, 47},
        // The pipe closed before its first byte.
        BadRawCase{"no_pixels", {}, 0}, BadRawCase{"stride_smaller_than_a_row", {{"stride", 15u}}},
        BadRawCase{"stride_negative", {{"stride", -16}}},
        BadRawCase{"stride_missing", {{"stride", QVariant()}}},
        // 2^62 x 4 rows wraps around to 0 bytes.
        BadRawCase{"stride_whose_rows_wrap_around",
                   {{"stride", qulonglong(1) << 62}, {"height", 4u}}},
        BadRawCase{"stride_past_any_size", {{"stride", std::numeric_limits<qulonglong>::max()}}},
        BadRawCase{"format_invalid", {{"format", uint(QImage::Format_Invalid)}}},
        BadRawCase{"format_past_the_last", {{"format", uint(QImage::NImageFormats)}}},
        BadRawCase{"format_negative", {{"format", -1}}},
        BadRawCase{"format_missing", {{"format", QVariant()}}},
        // Its colour table does not come with the reply.
        BadRawCase{"format_indexed", {{"format", uint(QImage::Format_Indexed8)}}},
        BadRawCase{"type_png", {{"type", QStringLiteral("png")}}},
        BadRawCase{"type_missing", {{"type", QVariant()}}},
        BadRawCase{"width_zero", {{"width", 0u}}}, BadRawCase{"height_zero", {{"height", 0u}}},
        BadRawCase{"width_negative", {{"width", -4}}},
        BadRawCase{"height_negative", {{"height", -3}}},
        // Taken as an int these read as 4 and 3, which the pixels would fit.
        BadRawCase{"width_past_an_int", {{"width", k2To32 + 4}}},
        BadRawCase{"height_past_an_int", {{"height", k2To32 + 3}}},
        // 2^61 pixels of 64 bits: the row's bits wrap around.
        BadRawCase{"row_bits_past_any_size",
                   {{"width", qint64(1) << 61}, {"format", uint(QImage::Format_RGBA64)}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The desktop on KDE Plasma ---------------------------------------------------------------------

namespace {

// Writes `bytes` to the pipe and closes it; gives up once nobody reads or at the deadline.
void writeAll(int fd, const QByteArray &bytes)
{
    // A reader that gave up must end the write, not the test: EPIPE instead of SIGPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    for (qsizetype written = 0;
         written < bytes.size() && std::chrono::steady_clock::now() < deadline;) {
        pollfd out{fd, POLLOUT, 0};
        if (poll(&out, 1, 100) <= 0)
            continue;
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0)
            written += n;
        else if (errno != EAGAIN && errno != EINTR)
            break;
    }
    ::close(fd);
}

// KWin's org.kde.KWin.ScreenShot2 as KWin 5.27 serves CaptureWorkspace: it writes the picture's
// raw pixels to the pipe the call brings, from a thread of its own, and tells their layout in
// the reply, which may come before or after the pixels; or it refuses the call, as it does for
// a program whose desktop file does not list the interface.
class FakeKWin : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.ScreenShot2")

public:
    enum class Order
    {
        ReplyFirst,
        PixelsFirst
    };

    struct Answer
    {
        QVariantMap results;
        QByteArray pixels;
        Order order = Order::ReplyFirst;
    };

    // Answers every call with this picture.
    FakeKWin(QDBusConnection bus, Answer answer)
        : m_bus(std::move(bus)), m_answer(std::move(answer))
    {
        serve();
    }
    // Refuses every call with this message.
    FakeKWin(QDBusConnection bus, QString refusal)
        : m_bus(std::move(bus)), m_refusal(std::move(refusal))
    {
        serve();
    }
    ~FakeKWin() override
    {
        for (std::thread &writer : m_writers)
            writer.join();
        m_bus.unregisterService(QStringLiteral("org.kde.KWin"));
        m_bus.unregisterObject(QStringLiteral("/org/kde/KWin/ScreenShot2"));
    }

    int calls = 0;
    QVariantMap lastOptions;

public slots:
    void CaptureWorkspace(const QVariantMap &options, const QDBusUnixFileDescriptor &pipe,
                          const QDBusMessage &call)
    {
        ++calls;
        lastOptions = options;
        call.setDelayedReply(true);
        if (!m_answer) {
            m_bus.send(call.createErrorReply(
                QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized"), m_refusal));
            return;
        }
        const int fd = fcntl(pipe.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        m_writers.emplace_back([bus = m_bus, fd, answer = *m_answer,
                                reply = call.createReply(QVariant::fromValue(m_answer->results))] {
            if (answer.order == Order::ReplyFirst)
                bus.send(reply);
            writeAll(fd, answer.pixels);
            if (answer.order == Order::PixelsFirst)
                bus.send(reply);
        });
    }

private:
    void serve()
    {
        m_bus.registerObject(QStringLiteral("/org/kde/KWin/ScreenShot2"), this,
                             QDBusConnection::ExportAllSlots);
        m_bus.registerService(QStringLiteral("org.kde.KWin"));
    }

    QDBusConnection m_bus;
    std::optional<Answer> m_answer;
    QString m_refusal;
    std::vector<std::thread> m_writers;
};

const QString kRefusal = QStringLiteral("The process is not authorized to take a screenshot");

// What KWin draws for CaptureWorkspace at native resolution, and what the portal's picture
// shows: the bounding box of Qt's screens at their largest ratio, each screen in its colour.
QImage workspacePicture(const QList<QColor> &colours)
{
    QRect box;
    qreal scale = 1;
    for (const QScreen *screen : QGuiApplication::screens()) {
        box |= screen->geometry();
        scale = std::max(scale, screen->devicePixelRatio());
    }
    QList<QPair<QRect, QColor>> areas;
    for (qsizetype i = 0; i < QGuiApplication::screens().size(); ++i) {
        const QRect geometry = QGuiApplication::screens()[i]->geometry();
        areas.append({QRect((geometry.topLeft() - box.topLeft()) * scale, geometry.size() * scale),
                      colours[i]});
    }
    QImage image =
        picture(box.size() * scale, areas).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    return image;
}

// KWin's reply for this picture, and its pixels, as KWin sends them.
FakeKWin::Answer kwinAnswer(const QImage &image, FakeKWin::Order order)
{
    QVariantMap results =
        rawReply(image.width(), image.height(), image.bytesPerLine(), image.format());
    results.insert(QStringLiteral("scale"), image.devicePixelRatio());
    return {results,
            QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()),
            order};
}

const QList<QColor> kKWinColours{Qt::red, Qt::blue};
const QList<QColor> kPortalColours{Qt::green, Qt::yellow};

class KdeDesktop : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(QGuiApplication::screens().size(), 2); }

    void serveKWin(FakeKWin::Answer answer)
    {
        m_kwin.reset();
        m_kwin = std::make_unique<FakeKWin>(m_kwinBus, std::move(answer));
    }
    void refuseKWin()
    {
        m_kwin.reset();
        m_kwin = std::make_unique<FakeKWin>(m_kwinBus, kRefusal);
    }
    // The portal answers with this response, and with a picture where it gives one.
    void servePortal(uint response)
    {
        QVariantMap results;
        if (response == 0) {
            EXPECT_TRUE(workspacePicture(kPortalColours).save(m_file, "PNG"));
            results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(m_file).toString());
        }
        m_portal.reset();
        m_portal = std::make_unique<FakeScreenshotPortal>(
            m_portalBus, FakeScreenshotPortal::Options{FakeScreenshotPortal::Answer::AfterTheReply,
                                                       response, results});
    }

    // The desktop's grab of all its screens, checked against its picture in these colours:
    // each screen's image is its part of the picture, at its own ratio.
    static void expectPicture(const WaylandDesktop &desktop, const QList<QColor> &colours)
    {
        const QList<DesktopScreen> screens = desktop.screens();
        expectCut(grab(desktop, screens), screens, colours);
    }
    void expectPicture(const QString &currentDesktop, const QList<QColor> &colours)
    {
        expectPicture(WaylandDesktop(m_clientBus, QString(), currentDesktop), colours);
    }

    static DesktopGrab grab(const WaylandDesktop &desktop, const QList<DesktopScreen> &screens)
    {
        std::optional<DesktopGrab> grab;
        desktop.grabScreens(screens, [&](DesktopGrab g) {
            EXPECT_TRUE(onMainThread());
            grab = std::move(g);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return grab.has_value(); }, kDeadlineMs));
        return grab.value_or(DesktopGrab{{}, QStringLiteral("no answer")});
    }

    static void expectCut(const DesktopGrab &grab, const QList<DesktopScreen> &screens,
                          const QList<QColor> &colours)
    {
        ASSERT_EQ(grab.images.size(), size_t(screens.size())) << grab.why.toStdString();
        for (qsizetype i = 0; i < screens.size(); ++i) {
            ASSERT_TRUE(grab.images[size_t(i)].has_value()) << i;
            const QImage &image = *grab.images[size_t(i)];
            const qreal ratio = screens[i].devicePixelRatio;
            EXPECT_EQ(image.size(), (screens[i].frame.size() * ratio).toSize()) << i;
            EXPECT_EQ(image.devicePixelRatio(), ratio) << i;
            const qsizetype which = QGuiApplication::screens().indexOf(screens[i].screen);
            ASSERT_GE(which, 0) << i;
            for (const QPoint at :
                 {QPoint(0, 0), image.rect().center(), image.rect().bottomRight()})
                EXPECT_EQ(image.pixelColor(at), colours[which])
                    << i << " at " << at.x() << ", " << at.y();
        }
    }

    test::PrivateSessionBus m_bus;
    QDBusConnection m_kwinBus = m_bus.connect(QStringLiteral("kwin"));
    QDBusConnection m_portalBus = m_bus.connect(QStringLiteral("portal"));
    QDBusConnection m_clientBus = m_bus.connect(QStringLiteral("client"));
    std::unique_ptr<FakeKWin> m_kwin;
    std::unique_ptr<FakeScreenshotPortal> m_portal;
    QTemporaryDir m_dir;
    QString m_file = m_dir.filePath(QStringLiteral("out.png"));
};

} // namespace

TEST_F(KdeDesktop, KWinsPictureIsCutIntoTheScreensAndThePortalIsNeverAsked)
{
    servePortal(0);
    for (const FakeKWin::Order order :
         {FakeKWin::Order::ReplyFirst, FakeKWin::Order::PixelsFirst}) {
        SCOPED_TRACE(order == FakeKWin::Order::ReplyFirst ? "reply first" : "pixels first");
        serveKWin(kwinAnswer(workspacePicture(kKWinColours), order));
        expectPicture(QStringLiteral("KDE"), kKWinColours);
        EXPECT_EQ(m_kwin->calls, 1);
        // Without it KWin draws every screen at ratio 1, and the ratio-2 screen loses detail.
        EXPECT_EQ(m_kwin->lastOptions.value(QStringLiteral("native-resolution")), QVariant(true));
    }
    EXPECT_EQ(m_portal->calls, QStringList());
}

TEST_F(KdeDesktop, WhereKWinRefusesThePortalsPictureIsTaken)
{
    refuseKWin();
    servePortal(0);
    expectPicture(QStringLiteral("ubuntu:KDE"), kPortalColours);
    EXPECT_EQ(m_kwin->calls, 1);
    EXPECT_EQ(m_portal->calls,
              (QStringList{QStringLiteral("Register lumeno-ocr"), QStringLiteral("Screenshot")}));
}

namespace {

struct NoPictureCase
{
    const char *name;
    // KWin's answer; a refusal where it has none.
    std::optional<FakeKWin::Answer> kwin;
    // The portal's response; no portal where it has none.
    std::optional<uint> portal;
    const char *why;
};

void PrintTo(const NoPictureCase &c, std::ostream *os)
{
    *os << c.name;
}

class KdeDesktopWithoutPicture : public KdeDesktop,
                                 public ::testing::WithParamInterface<NoPictureCase>
{
};

// KWin's reply for the whole workspace, with the pixels of its top half only.
FakeKWin::Answer halfThePixels()
{
    FakeKWin::Answer answer =
        kwinAnswer(workspacePicture(kKWinColours), FakeKWin::Order::ReplyFirst);
    answer.pixels.truncate(answer.pixels.size() / 2);
    return answer;
}

} // namespace

TEST_P(KdeDesktopWithoutPicture, EndsWithOneReasonThatNamesKWinsAndThePortals)
{
    const NoPictureCase &c = GetParam();
    if (c.kwin)
        serveKWin(*c.kwin);
    else
        refuseKWin();
    if (c.portal)
        servePortal(*c.portal);
    const WaylandDesktop desktop(m_clientBus, QString(), QStringLiteral("KDE"));
    const DesktopGrab got = grab(desktop, desktop.screens());
    EXPECT_TRUE(got.images.empty());
    EXPECT_EQ(got.why, QString::fromUtf8(c.why));
    EXPECT_EQ(m_kwin->calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, KdeDesktopWithoutPicture,
    ::testing::Values(
        NoPictureCase{
            "kwin_refused_and_the_portal_failed", std::nullopt, 2u,
            "KWin refused the screenshot: The process is not authorized to take a "
            "screenshot, and the desktop took no screenshot; its screenshot permission may be off"},
        NoPictureCase{"kwins_pixels_short_and_no_portal", halfThePixels(), std::nullopt,
                      "KWin's picture could not be read, and the desktop offers no screenshot "
                      "portal"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KdeDesktop, OnAnotherDesktopKWinIsNeverAsked)
{
    serveKWin(kwinAnswer(workspacePicture(kKWinColours), FakeKWin::Order::ReplyFirst));
    for (const QString &desktop : {QString(), QStringLiteral("GNOME"), QStringLiteral("sway")}) {
        SCOPED_TRACE(desktop.toStdString());
        servePortal(0);
        expectPicture(desktop, kPortalColours);
    }
    EXPECT_EQ(m_kwin->calls, 0);
}

namespace {

// An environment variable set for as long as this lives.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_saved;
};

} // namespace

// The program's own desktop goes by the session it runs in: its bus and $XDG_CURRENT_DESKTOP.
// Qt connects to the session bus once per process, so the test's bus must be the first it meets
// (ctest runs each test in a process of its own).
TEST_F(KdeDesktop, TheSessionsDesktopGoesByXdgCurrentDesktop)
{
    const ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    const ScopedEnvironment noSway("SWAYSOCK", {});
    serveKWin(kwinAnswer(workspacePicture(kKWinColours), FakeKWin::Order::ReplyFirst));
    servePortal(0);
    ASSERT_EQ(QDBusConnection::sessionBus()
                  .interface()
                  ->serviceOwner(QStringLiteral("org.kde.KWin"))
                  .value(),
              m_kwinBus.baseService())
        << "the session bus was connected before the test chose it: run this test alone";

    {
        const ScopedEnvironment kde("XDG_CURRENT_DESKTOP", "KDE");
        expectPicture(WaylandDesktop(), kKWinColours);
    }
    {
        const ScopedEnvironment gnome("XDG_CURRENT_DESKTOP", "GNOME");
        expectPicture(WaylandDesktop(), kPortalColours);
    }
    EXPECT_EQ(m_kwin->calls, 1);
}

#include "test_platform_kwin.moc"
