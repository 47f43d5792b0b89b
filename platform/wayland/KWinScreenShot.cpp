#include "KWinScreenShot.h"

#include "kwin_screenshot2_proxy.h"

#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <unistd.h>

namespace lumeno {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the pipe to its end, or nothing once `cancelled` is set or the deadline has passed.
// Owns the descriptor.
std::optional<QByteArray> readToEnd(int fd, std::shared_ptr<std::atomic_bool> cancelled)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(KWinScreenShot::kTimeoutMs);
    QByteArray data;
    std::optional<QByteArray> result;
    char chunk[1 << 16];
    while (!*cancelled && Clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            data.append(chunk, n);
        } else if (n == 0) {
            result = std::move(data);
            break;
        } else if (errno != EINTR && errno != EAGAIN) {
            break;
        }
    }
    close(fd);
    return result;
}

// A whole number of KWin's reply from 1 to `max`; nothing where it is missing or beyond.
std::optional<qint64> wholeNumber(const QVariantMap &results, const char *key, qint64 max)
{
    bool ok = false;
    const qint64 value = results.value(QLatin1String(key)).toLongLong(&ok);
    if (!ok || value < 1 || value > max)
        return std::nullopt;
    return value;
}

// One capture: KWin's reply and the pipe's bytes come in either order; both are needed.
class Capture : public QObject
{
public:
    Capture(KWinScreenShot::Done done, QObject *parent) : QObject(parent), m_done(std::move(done))
    {
        m_timer.setSingleShot(true);
        m_timer.callOnTimeout(this, [this] {
            finish({std::nullopt, QStringLiteral("KWin did not answer")});
        });
        m_timer.start(KWinScreenShot::kTimeoutMs + 1000);
    }
    ~Capture() override { *m_cancelled = true; }

    void readFrom(int fd)
    {
        auto *reader = new QFutureWatcher<std::optional<QByteArray>>(this);
        connect(reader, &QFutureWatcherBase::finished, this, [this, reader] {
            m_pixels = reader->result();
            m_read = true;
            complete();
        });
        reader->setFuture(QtConcurrent::run(readToEnd, fd, m_cancelled));
    }

    void answered(const QDBusPendingReply<QVariantMap> &reply)
    {
        if (reply.isError())
            return finish(
                {std::nullopt,
                 QStringLiteral("KWin refused the screenshot: %1").arg(reply.error().message())});
        m_results = reply.value();
        complete();
    }

    void finish(KWinScreenShot::Picture picture)
    {
        if (!m_done)
            return;
        *m_cancelled = true;
        const auto done = std::exchange(m_done, {});
        deleteLater();
        done(std::move(picture));
    }

private:
    void complete()
    {
        if (!m_results || !m_read)
            return;
        if (!m_pixels)
            return finish({std::nullopt, QStringLiteral("KWin's picture did not arrive")});
        auto image = KWinScreenShot::imageFromRaw(*m_results, std::move(*m_pixels));
        if (!image)
            return finish({std::nullopt, QStringLiteral("KWin's picture could not be read")});
        finish({std::move(image), {}});
    }

    KWinScreenShot::Done m_done;
    QTimer m_timer;
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
    std::optional<QVariantMap> m_results;
    std::optional<QByteArray> m_pixels;
    bool m_read = false;
};

} // namespace

KWinScreenShot::KWinScreenShot(const QDBusConnection &bus, QObject *parent)
    : QObject(parent),
      m_kwin(std::make_unique<KWinScreenShot2Proxy>(
          QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"), bus))
{
    m_kwin->setTimeout(kTimeoutMs);
}

KWinScreenShot::~KWinScreenShot() = default;

void KWinScreenShot::captureWorkspace(Done done)
{
    auto *capture = new Capture(std::move(done), this);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return capture->finish({std::nullopt, QStringLiteral("no pipe for KWin's picture")});
    capture->readFrom(fds[0]);
    // The message carries a duplicate of the write end: ours closes now, so that the reader
    // sees the end once KWin and the sent message let theirs go.
    const QDBusUnixFileDescriptor writeEnd(fds[1]);
    close(fds[1]);
    const QVariantMap options{{QStringLiteral("native-resolution"), true},
                              {QStringLiteral("include-cursor"), false}};
    auto *watcher =
        new QDBusPendingCallWatcher(m_kwin->CaptureWorkspace(options, writeEnd), capture);
    connect(watcher, &QDBusPendingCallWatcher::finished, capture,
            [capture](QDBusPendingCallWatcher *w) {
                capture->answered(*w);
                // Lets go of the sent message and its copy of the pipe's write end.
                w->deleteLater();
            });
}

std::optional<QImage> KWinScreenShot::imageFromRaw(const QVariantMap &results, QByteArray pixels)
{
    if (results.value(QStringLiteral("type")).toString() != QLatin1String("raw"))
        return std::nullopt;
    const auto width = wholeNumber(results, "width", std::numeric_limits<int>::max());
    const auto height = wholeNumber(results, "height", std::numeric_limits<int>::max());
    const auto stride = wholeNumber(results, "stride", std::numeric_limits<qsizetype>::max());
    const auto format = wholeNumber(results, "format", QImage::NImageFormats - 1);
    if (!width || !height || !stride || !format)
        return std::nullopt;
    const auto qformat = QImage::Format(*format);
    const QPixelFormat layout = QImage::toPixelFormat(qformat);
    // An indexed picture would need a colour table, which no reply carries.
    if (layout.colorModel() == QPixelFormat::Indexed)
        return std::nullopt;
    // The numbers come from another process: a product that wraps around could pass for a
    // buffer that seems to hold the picture, so each one is checked.
    qsizetype rowBits = 0;
    qsizetype size = 0;
    if (qMulOverflow<qsizetype>(*width, layout.bitsPerPixel(), &rowBits) ||
        *stride < (rowBits - 1) / 8 + 1 || qMulOverflow<qsizetype>(*stride, *height, &size) ||
        pixels.size() < size)
        return std::nullopt;
    // QImage refuses some sizes of its own (a row of more than about 2^31 bits) and then never
    // calls the clean-up it was given: asked first, it takes the bytes only when it keeps them.
    if (QImage(reinterpret_cast<const uchar *>(pixels.constData()), int(*width), int(*height),
               *stride, qformat)
            .isNull())
        return std::nullopt;
    // The image keeps the bytes it was read into: no copy of a picture of every screen.
    auto *owner = new QByteArray(std::move(pixels));
    QImage image(
        reinterpret_cast<const uchar *>(owner->constData()), int(*width), int(*height), *stride,
        qformat, [](void *bytes) { delete static_cast<QByteArray *>(bytes); }, owner);
    const qreal scale = results.value(QStringLiteral("scale"), 1.0).toReal();
    image.setDevicePixelRatio(std::isfinite(scale) && scale > 0 ? scale : 1.0);
    return image;
}

} // namespace lumeno
