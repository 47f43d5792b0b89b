#pragma once

#include <QRgb>
#include <cstdint>
#include <cstdlib>

namespace lumeno::bench {

// Colours as 0xRRGGBB, and how the benches tell them on the screen.
struct PixelColour
{
    // The overlay's veil: white at 84/255 over the grab, as the panels paint it.
    static constexpr int kVeilAlpha = 84;
    // What a compositor's rounding and blending may move a channel by.
    static constexpr int kLeeway = 4;

    static constexpr std::uint32_t veiled(std::uint32_t desktop)
    {
        const auto channel = [](std::uint32_t c) {
            return (c * (255 - kVeilAlpha) + 255 * kVeilAlpha + 127) / 255;
        };
        return channel(desktop >> 16 & 0xff) << 16 | channel(desktop >> 8 & 0xff) << 8 |
               channel(desktop & 0xff);
    }

    static bool near(QRgb pixel, std::uint32_t colour)
    {
        return std::abs(qRed(pixel) - int(colour >> 16 & 0xff)) <= kLeeway &&
               std::abs(qGreen(pixel) - int(colour >> 8 & 0xff)) <= kLeeway &&
               std::abs(qBlue(pixel) - int(colour & 0xff)) <= kLeeway;
    }
};

} // namespace lumeno::bench
