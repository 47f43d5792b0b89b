#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

struct wl_buffer;
struct wl_shm;

namespace lumeno::bench {

// The shared memory a compositor copies a frame into, as a wl_buffer: made for the layout the
// compositor describes, and kept from frame to frame while it describes the same.
class ScreencopyBuffer
{
public:
    ScreencopyBuffer() = default;
    ~ScreencopyBuffer();
    ScreencopyBuffer(const ScreencopyBuffer &) = delete;
    ScreencopyBuffer &operator=(const ScreencopyBuffer &) = delete;

    // Whether the pixels of this wl_shm format can be read.
    static bool readable(std::uint32_t format);
    // A buffer of this layout; false when there is no memory for it.
    bool prepare(wl_shm *shm, std::uint32_t format, std::uint32_t width, std::uint32_t height,
                 std::uint32_t stride);
    wl_buffer *buffer() const { return m_buffer; }
    // The pixels copied, over the buffer's memory: valid until the next prepare().
    QImage image() const;

private:
    void release();

    wl_buffer *m_buffer = nullptr;
    void *m_pixels = nullptr;
    std::size_t m_bytes = 0;
    std::uint32_t m_format = 0, m_width = 0, m_height = 0, m_stride = 0;
};

} // namespace lumeno::bench
