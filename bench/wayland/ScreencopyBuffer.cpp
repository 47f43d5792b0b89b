/*
 * Holds one wl_shm buffer backed by a memfd that the bench maps, so a screencopy frame can be
 * copied into it and read as a QImage without a further copy. prepare() keeps the buffer while
 * format, size and stride stay the same, and otherwise releases it and builds a new one. image()
 * only views the mapping, so an image is good only until the next prepare() or release().
 */
#include "ScreencopyBuffer.h"

#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace lumeno::bench {

namespace {

// wl_shm's 32-bit formats as Qt names the same layout in memory; nothing for any other.
std::optional<QImage::Format> imageFormat(std::uint32_t format)
{
    switch (format) {
    case WL_SHM_FORMAT_ARGB8888:
        return QImage::Format_ARGB32;
    case WL_SHM_FORMAT_XRGB8888:
        return QImage::Format_RGB32;
    case WL_SHM_FORMAT_ABGR8888:
        // wl_shm's ABGR8888 word lies in memory as bytes R, G, B, A, which is Qt's RGBA8888 byte
        // order.
        return QImage::Format_RGBA8888;
    case WL_SHM_FORMAT_XBGR8888:
        return QImage::Format_RGBX8888;
    default:
        return std::nullopt;
    }
}

} // namespace

ScreencopyBuffer::~ScreencopyBuffer()
{
    release();
}

bool ScreencopyBuffer::readable(std::uint32_t format)
{
    return imageFormat(format).has_value();
}

bool ScreencopyBuffer::prepare(wl_shm *shm, std::uint32_t format, std::uint32_t width,
                               std::uint32_t height, std::uint32_t stride)
{
    // Any difference in format, size or stride means a new buffer; an unchanged request reuses the
    // one there is.
    if (m_buffer && m_format == format && m_width == width && m_height == height &&
        m_stride == stride)
        return true;
    release();
    // For example, 1920x1080 with a stride of 7680 needs 8,294,400 bytes.
    const std::size_t bytes = std::size_t(stride) * height;
    const int fd = memfd_create("screencopy-watch", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    // The memfd is sized before it is mapped, and the mapping is shared, so what the compositor
    // writes into the buffer shows here.
    void *pixels = ftruncate(fd, off_t(bytes)) == 0
                       ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    m_buffer = wl_shm_pool_create_buffer(pool, 0, int32_t(width), int32_t(height),
                                         int32_t(stride), format);
    // Buffers outlive their pool under wl_shm, and the mapping keeps the memory on the bench's
    // side, so the pool and the fd can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    m_pixels = pixels;
    m_bytes = bytes;
    m_format = format;
    m_width = width;
    m_height = height;
    m_stride = stride;
    return true;
}

QImage ScreencopyBuffer::image() const
{
    const std::optional<QImage::Format> format = imageFormat(m_format);
    if (!m_pixels || !format)
        return {};
    // A view of the mapping without a copy; it is valid only while the mapping stands.
    return QImage(static_cast<const uchar *>(m_pixels), int(m_width), int(m_height),
                  qsizetype(m_stride), *format);
}

void ScreencopyBuffer::release()
{
    if (m_buffer)
        wl_buffer_destroy(m_buffer);
    if (m_pixels)
        munmap(m_pixels, m_bytes);
    // Clearing the pointers makes a second release(), or the destructor after one, do nothing.
    // Because m_buffer is null, prepare() builds a new buffer even for the same format and size.
    m_buffer = nullptr;
    m_pixels = nullptr;
}

} // namespace lumeno::bench
