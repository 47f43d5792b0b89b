#include "ScreenshotReply.h"

#include "StandardOutput.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QUrl>
#include <cmath>

namespace lumeno::ScreenshotReply {

namespace {

// A picture of several large screens at the largest scale passes Qt's default limit.
constexpr int kAllocationLimitMiB = 2048;

Picture refused(QString why)
{
    return {std::nullopt, std::move(why)};
}

// The file's bytes; the file is gone afterwards, as the portal leaves it to its caller.
std::optional<QByteArray> takeFile(const QString &path, QString &why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("the desktop's screenshot could not be read: %1")
                  .arg(file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    file.close();
    if (!file.remove())
        printLine(QStringLiteral("the desktop's screenshot file could not be removed: %1")
                      .arg(file.errorString()));
    return bytes;
}

std::optional<QImage> decode(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMiB);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

struct Box
{
    qreal left, top, width, height;
};

// The layout's bounding box, y down from its top edge (frames are y up).
Box layoutBox(const QList<DesktopScreen> &screens)
{
    qreal left = screens.first().frame.left(), right = screens.first().frame.right();
    qreal bottom = screens.first().frame.top(), top = screens.first().frame.bottom();
    for (const DesktopScreen &s : screens) {
        left = std::min(left, s.frame.left());
        right = std::max(right, s.frame.right());
        bottom = std::min(bottom, s.frame.top());
        top = std::max(top, s.frame.bottom());
    }
    return {left, top, right - left, top - bottom};
}

void releasePicture(void *picture)
{
    delete static_cast<QImage *>(picture);
}

// The screen's part of the picture where it lies: no copy, and a write to it copies it first.
QImage viewInto(const QImage &whole, const QRect &source)
{
    auto *holder = new QImage(whole);
    const uchar *first = holder->constScanLine(source.y()) + source.x() * (holder->depth() / 8);
    return QImage(first, source.width(), source.height(), holder->bytesPerLine(), holder->format(),
                  &releasePicture, holder);
}

struct Cut
{
    QRect source;
    QSize size;
};

Cut cutOf(const Box &box, qreal scale, const DesktopScreen &screen)
{
    const QRectF f = screen.frame;
    const QPoint from(qRound((f.left() - box.left) * scale),
                      qRound((box.top - f.bottom()) * scale));
    const QPoint to(qRound((f.right() - box.left) * scale), qRound((box.top - f.top()) * scale));
    return {QRect(from, QSize(to.x() - from.x(), to.y() - from.y())),
            QSize(qRound(f.width() * screen.devicePixelRatio),
                  qRound(f.height() * screen.devicePixelRatio))};
}

QImage cutOne(const QImage &whole, const Cut &cut, bool view)
{
    if (cut.source == whole.rect() && cut.size == whole.size())
        return whole;
    if (view)
        return viewInto(whole, cut.source);
    QImage image = whole.copy(cut.source);
    // A screen shown at a smaller scale than the picture's is brought down to its own pixels.
    if (image.size() != cut.size)
        image = image.scaled(cut.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

Picture read(uint response, const QVariantMap &results)
{
    if (response == 1)
        return refused(QStringLiteral("the desktop's screenshot permission was refused"));
    if (response != 0)
        return refused(
            QStringLiteral("the desktop took no screenshot; its screenshot permission may be off"));
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (uri.isEmpty())
        return refused(QStringLiteral("the desktop's screenshot portal sent no picture"));
    if (!uri.isLocalFile())
        return refused(QStringLiteral("the desktop's screenshot is not a local file"));
    QString why;
    std::optional<QByteArray> bytes = takeFile(uri.toLocalFile(), why);
    if (!bytes)
        return refused(why);
    std::optional<QImage> image = decode(std::move(*bytes));
    if (!image)
        return refused(QStringLiteral("the desktop's screenshot is not an image"));
    return {std::move(image), {}};
}

Picture noAnswer(std::chrono::milliseconds waited)
{
    return refused(QStringLiteral("the desktop's screenshot portal did not answer within %1 s")
                       .arg(double(waited.count()) / 1000.0));
}

DesktopGrab cutPerScreen(const QImage &whole, const QList<DesktopScreen> &all,
                         const QList<DesktopScreen> &asked)
{
    if (all.isEmpty())
        return {{}, QStringLiteral("there is no screen to cut the desktop's screenshot for")};
    const Box box = layoutBox(all);
    const qreal scale = box.width > 0 ? whole.width() / box.width : 0;
    // Each side rounded to whole pixels at that scale.
    if (scale <= 0 || std::abs(box.height * scale - whole.height()) >= 1.0)
        return {{},
                QStringLiteral("the desktop's screenshot (%1 x %2) fits no layout of the screens")
                    .arg(whole.width())
                    .arg(whole.height())};
    std::vector<Cut> cuts;
    bool asTheyAre = whole.depth() % 8 == 0;
    for (const DesktopScreen &screen : asked) {
        const Cut &cut = cuts.emplace_back(cutOf(box, scale, screen));
        asTheyAre = asTheyAre && cut.source.size() == cut.size && whole.rect().contains(cut.source);
    }
    // Views into the picture when every screen takes its pixels as they are: then none of it is
    // kept for no screen (but gaps in the layout).
    const bool views = asTheyAre;
    DesktopGrab grab;
    grab.images.reserve(cuts.size());
    for (qsizetype i = 0; i < asked.size(); ++i) {
        QImage image = cutOne(whole, cuts[size_t(i)], views);
        image.setDevicePixelRatio(asked[i].devicePixelRatio);
        grab.images.emplace_back(std::move(image));
    }
    return grab;
}

} // namespace lumeno::ScreenshotReply
