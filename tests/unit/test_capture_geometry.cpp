/*
 * Checks the coordinate helpers a capture relies on: half-open rectangle arithmetic, and the chain
 * that takes a global selection through a screen's panel into widget and image coordinates. It
 * also checks how a native window frame reaches window-server points through the screen that holds
 * it, and how cursor pixels and panel mouse events become global points. For SnipUtil's crop, the
 * result must match a Qt JPEG write at quality 100 followed by a read, pixel for pixel. The crop
 * must also keep the grab's device pixel ratio and handle the grab's memory according to whether
 * the caller hands the grab over. Parameterised suites carry their cases in plain structs, and
 * each PrintTo prints only the case name, so a failure reads by name.
 */
#include "Geometry.h"
#include "QtScreens.h"
#include "SnipUtil.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace lumeno;

TEST(CaptureRect, ContainsIsHalfOpenOnBothAxes)
{
    // The rectangle spans x 10 to 40 and y 20 to 60. The left and top edges belong to it and the
    // right and bottom edges do not, so (40, 30) and (20, 60) fall outside while (39.999, 59.999)
    // is still inside.
    const Rect r{10, 20, 30, 40};
    EXPECT_TRUE(r.contains(Point{10, 20}));
    EXPECT_FALSE(r.contains(Point{40, 30}));
    EXPECT_FALSE(r.contains(Point{20, 60}));
    EXPECT_TRUE(r.contains(Point{39.999, 59.999}));
    // A negative size describes the same area.
    EXPECT_TRUE((Rect{40, 60, -30, -40}).contains(Point{10, 20}));
}

TEST(CaptureRect, IntersectionIsZeroWhenDisjointOrOnlyTouching)
{
    // The operands overlap on x 5 to 10 and y 5 to 10, which gives {5, 5, 5, 5}.
    EXPECT_EQ((Rect{0, 0, 10, 10}).intersected(Rect{5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
    // These share only the edge x = 10, and that counts as no overlap: the result is the zero
    // rectangle, the same as for the disjoint pair below.
    EXPECT_EQ((Rect{0, 0, 10, 10}).intersected(Rect{10, 0, 5, 5}), Rect{});
    EXPECT_EQ((Rect{0, 0, 10, 10}).intersected(Rect{50, 50, 5, 5}), Rect{});
    // The negative-size operand covers 0 to 10 on both axes. The result comes back in standardized
    // form, with its origin at the low corner.
    EXPECT_EQ((Rect{10, 10, -10, -10}).intersected(Rect{0, 0, 5, 5}), (Rect{0, 0, 5, 5}));
}

TEST(CaptureRect, StandardizeInsetAndContainment)
{
    // {100, 50, -40, -10} runs from x 60 to 100 and y 40 to 50, so standardizing moves the origin
    // to (60, 40) and makes the size positive.
    EXPECT_EQ((Rect{100, 50, -40, -10}).standardized(), (Rect{60, 40, 40, 10}));
    // Each edge moves inward by 8, so each dimension loses 16: 100 becomes 84 and 50 becomes 34. A
    // negative inset grows the rectangle by the same rule, to 116 by 66.
    EXPECT_EQ((Rect{0, 0, 100, 50}).insetBy(8), (Rect{8, 8, 84, 34}));
    EXPECT_EQ((Rect{0, 0, 100, 50}).insetBy(-8), (Rect{-8, -8, 116, 66}));
    EXPECT_TRUE((Rect{0, 0, 100, 50}).contains(Rect{0, 0, 100, 50}));
    // Shifting by one point pushes the right edge to 101, past the container's 100, so containment
    // fails even though the sizes are equal.
    EXPECT_FALSE((Rect{0, 0, 100, 50}).contains(Rect{1, 0, 100, 50}));
}

// A global selection on a screen with the given frame and ratio, and where it lands.
struct PanelCase
{
    const char *name;
    // The screen's frame in global y-up points. Its height is what panelToWidget and panelToImage
    // flip against.
    Rect screenFrame;
    double devicePixelRatio;
    Rect global;
    // Expected rectangle in the panel widget, y down from the panel's top, in points.
    QRectF widget;
    // Expected rectangle in the grab's device pixels.
    QRect pixels;
};

// gtest calls this to print a parameter in failure output.
void PrintTo(const PanelCase &c, std::ostream *out)
{
    *out << c.name;
}

class CapturePanelMapping : public ::testing::TestWithParam<PanelCase>
{
};

TEST_P(CapturePanelMapping, GlobalSelectionLandsInPanelWidgetAndImage)
{
    const PanelCase &c = GetParam();
    // globalToPanel makes the selection relative to the frame's origin. panelToWidget flips it
    // against the frame height, and panelToImage also scales by the ratio. For primary_1x the
    // panel rectangle is unchanged, and the widget y is 600 - 100 - 151 = 349.
    const Rect panel = geometry::globalToPanel(c.global, c.screenFrame);
    EXPECT_EQ(geometry::panelToWidget(panel, c.screenFrame.height), c.widget);
    EXPECT_EQ(geometry::panelToImage(panel, c.screenFrame.height, c.devicePixelRatio), c.pixels);
}

// For left_and_lower, global (-600, 300) minus the origin (-640, 20) is panel (40, 280), so widget
// y = 480 - 280 - 40 = 160, and scaling by 1.25 gives {50, 200, 100, 50}. For
// fraction_grows_outward, widget {1, 598, 1, 1} scaled by 1.25 spans x 1.25 to 2.5 and y 747.5 to
// 748.75. The expected pixels are the smallest whole rectangle covering that, {1, 747, 2, 2}.
INSTANTIATE_TEST_SUITE_P(Screens, CapturePanelMapping,
                         ::testing::Values(PanelCase{"primary_1x",
                                                     {0, 0, 800, 600},
                                                     1,
                                                     {100, 100, 201, 151},
                                                     {100, 349, 201, 151},
                                                     {100, 349, 201, 151}},
                                           PanelCase{"primary_2x",
                                                     {0, 0, 800, 600},
                                                     2,
                                                     {100, 100, 201, 151},
                                                     {100, 349, 201, 151},
                                                     {200, 698, 402, 302}},
                                           PanelCase{"left_and_lower_1_25x",
                                                     {-640, 20, 640, 480},
                                                     1.25,
                                                     {-600, 300, 80, 40},
                                                     {40, 160, 80, 40},
                                                     {50, 200, 100, 50}},
                                           PanelCase{"fraction_grows_outward_1_25x",
                                                     {0, 0, 800, 600},
                                                     1.25,
                                                     {1, 1, 1, 1},
                                                     {1, 598, 1, 1},
                                                     {1, 747, 2, 2}},
                                           PanelCase{"above_negative_origin_1_5x",
                                                     {-300, 600, 400, 300},
                                                     1.5,
                                                     {-300, 600, 400, 300},
                                                     {0, 0, 400, 300},
                                                     {0, 0, 600, 450}},
                                           PanelCase{"right_of_primary_2x",
                                                     {1920, -200, 1280, 720},
                                                     2,
                                                     {2000, -100, 100, 100},
                                                     {80, 520, 100, 100},
                                                     {160, 1040, 200, 200}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Screens as Qt reports them on X11 at a scale factor: each keeps its native origin and divides
// only its size. A window's native frame lands in window-server points through its own screen.
struct NativeCase
{
    const char *name;
    // Each entry holds the screen's Qt frame in points, its ratio, and its native origin in
    // pixels.
    QList<DesktopScreen> screens;
    // The window's frame in native pixels, y down.
    Rect native;
    Rect windowServer;
};

void PrintTo(const NativeCase &c, std::ostream *out)
{
    *out << c.name;
}

class CaptureNativeMapping : public ::testing::TestWithParam<NativeCase>
{
};

// The screen is chosen by the frame's centre, and the frame is measured from that screen's native
// origin and divided by its ratio. For secondary_right_2x, centre x 1680 lies on the screen whose
// native origin is 1280. So x becomes (1479 - 1280) / 2 + 1280 = 1379.5, y becomes 130 / 2 = 65,
// and the size halves.
TEST_P(CaptureNativeMapping, AFrameGoesThroughTheScreenThatHoldsIt)
{
    EXPECT_EQ(geometry::nativeToWindowServer(GetParam().native, GetParam().screens),
              GetParam().windowServer);
}

// Two 1280 x 800 monitors side by side at ratio 2 (each 640 x 400 points), the primary left.
const QList<DesktopScreen> kPairAt2{{nullptr, QRectF(0, 0, 640, 400), 2, {0, 0}},
                                    {nullptr, QRectF(1280, 0, 640, 400), 2, {1280, 0}}};

// In across_the_boundary, the frame starts on the primary, but its centre x 1380 is on the
// secondary, so x = (1180 - 1280) / 2 + 1280 = 1230. In off_every_screen, centre x 3050 lies past
// both screens, and the nearest one, the secondary, gives (3000 - 1280) / 2 + 1280 = 2140. With
// the secondary at a negative origin, centre (400, 300) falls in the screen with native origin (0,
// 0) and frame x -1280, so x = 200 / 2 - 1280 = -1180.
INSTANTIATE_TEST_SUITE_P(
    Screens, CaptureNativeMapping,
    ::testing::Values(
        NativeCase{"one_screen_1x",
                   {{nullptr, QRectF(0, 0, 1280, 800), 1, {0, 0}}},
                   {100, 50, 300, 200},
                   {100, 50, 300, 200}},
        NativeCase{"primary_left_2x", kPairAt2, {199, 130, 402, 325}, {99.5, 65, 201, 162.5}},
        NativeCase{"secondary_right_2x", kPairAt2, {1479, 130, 402, 325}, {1379.5, 65, 201, 162.5}},
        NativeCase{"primary_right_2x_secondary_at_a_negative_origin",
                   {{nullptr, QRectF(0, 0, 640, 400), 2, {1280, 0}},
                    {nullptr, QRectF(-1280, 0, 640, 400), 2, {0, 0}}},
                   {200, 150, 400, 300},
                   {-1180, 75, 200, 150}},
        NativeCase{"primary_right_2x_its_own_window",
                   {{nullptr, QRectF(0, 0, 640, 400), 2, {1280, 0}},
                    {nullptr, QRectF(-1280, 0, 640, 400), 2, {0, 0}}},
                   {1480, 150, 400, 300},
                   {100, 75, 200, 150}},
        NativeCase{"both_1_5x",
                   {{nullptr, QRectF(0, 0, 853, 533), 1.5, {0, 0}},
                    {nullptr, QRectF(1280, 0, 853, 533), 1.5, {1280, 0}}},
                   {1580, 300, 300, 150},
                   {1480, 200, 200, 100}},
        NativeCase{"both_1_25x_primary_below",
                   {{nullptr, QRectF(0, 0, 1024, 640), 1.25, {0, 600}},
                    {nullptr, QRectF(0, 760, 1024, 480), 1.25, {0, 0}}},
                   {100, 100, 250, 125},
                   {80, -520, 200, 100}},
        NativeCase{"mixed_ratios_secondary_2x_above_the_primary_bottom",
                   {{nullptr, QRectF(0, 0, 1280, 800), 1, {0, 0}},
                    {nullptr, QRectF(1280, 400, 640, 400), 2, {1280, 0}}},
                   {1480, 200, 400, 200},
                   {1380, 100, 200, 100}},
        NativeCase{"mixed_ratios_primary_window_unchanged",
                   {{nullptr, QRectF(0, 0, 1280, 800), 1, {0, 0}},
                    {nullptr, QRectF(1280, 400, 640, 400), 2, {1280, 0}}},
                   {100, 100, 50, 50},
                   {100, 100, 50, 50}},
        NativeCase{"across_the_boundary_the_centre_decides",
                   kPairAt2,
                   {1180, 100, 400, 100},
                   {1230, 50, 200, 50}},
        NativeCase{"off_every_screen_through_the_nearest",
                   kPairAt2,
                   {3000, 100, 100, 100},
                   {2140, 50, 50, 50}},
        NativeCase{"no_screens_unchanged", {}, {1, 2, 3, 4}, {1, 2, 3, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CaptureSnipUtil, FlipUsesTheScreenAtTheOriginEvenWhenItIsNotFirst)
{
    QList<DesktopScreen> screens{{nullptr, QRectF(-1280, 0, 1280, 1024), 1, {0, 0}},
                                 {nullptr, QRectF(0, 0, 1920, 1080), 1, {1280, 0}}};
    // Both frames start at y 0, but only the second one's origin is (0, 0). Its height 1080 gives
    // 1080 - 20 - 200 = 860.
    EXPECT_EQ(SnipUtil::flipToScreenCoordinates(Rect{10, 20, 300, 200}, screens),
              (Rect{10, 860, 300, 200}));
    // Without a screen at the origin the first screen's height is used.
    screens[1].frame = QRectF(0.5 + 1920, 0, 1920, 1080);
    // At x 1920.5 no frame sits at the origin any more, so the first screen's 1024 gives 1024 - 20
    // - 200 = 804.
    EXPECT_EQ(SnipUtil::flipToScreenCoordinates(Rect{10, 20, 300, 200}, screens),
              (Rect{10, 804, 300, 200}));
}

TEST(CaptureSnipUtil, CropKeepsRatioAndFailsOutsideTheImage)
{
    QImage grab(200, 100, QImage::Format_RGB32);
    grab.fill(Qt::black);
    grab.setDevicePixelRatio(2);
    // The crop rectangle is in device pixels of the grab, so it yields 40 by 20 pixels and carries
    // the grab's ratio 2.
    const auto crop = SnipUtil::cropToJpeg(grab, QRect(10, 10, 40, 20));
    ASSERT_TRUE(crop.has_value());
    EXPECT_EQ(crop->size(), QSize(40, 20));
    EXPECT_EQ(crop->devicePixelRatio(), 2);
    // A crop starting at x 300 lies wholly past the 200-pixel-wide grab, so no image is returned.
    EXPECT_FALSE(SnipUtil::cropToJpeg(grab, QRect(300, 10, 40, 20)).has_value());
}

namespace {

// Something a JPEG has work with: flat panels, hard edges, a gradient, text and grain.
QImage screenLike(QSize size, QImage::Format format, double ratio)
{
    // The drawing is done in RGB32 and converted at the end, so every format case starts from the
    // same pixels.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xf6, 0xf5, 0xf4));
    {
        QPainter painter(&image);
        painter.fillRect(0, 0, size.width(), 12, QColor(0x30, 0x30, 0x38));
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, QColor(0x20, 0x60, 0xa0));
        gradient.setColorAt(1, QColor(0xe0, 0x90, 0x30));
        painter.fillRect(QRect(size.width() / 2, 20, size.width() / 3, size.height() / 2),
                         gradient);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(8, size.height() - 10), QStringLiteral("Recognised text 0123"));
    }
    // The lower-left third gets per-pixel values computed from x and y. JPEG cannot reproduce this
    // grain exactly, and the last check in CaptureJpeg depends on that.
    for (int y = size.height() / 2; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 3; ++x)
            image.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x + y) % 199, y % 97));
    image = image.convertToFormat(format);
    // The ratio is set last, so the crop has to carry it through by itself.
    image.setDevicePixelRatio(ratio);
    return image;
}

// What the confirmation asked of Qt before: the crop through its JPEG writer at quality 100
// and back through its reader.
QImage qtRoundTrip(const QImage &image, const QRect &pixels)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    // EXPECT is used because ASSERT only works in void functions. Clipping to the image first
    // means a crop that reaches past the grab is compared with the part inside it.
    EXPECT_TRUE(writer.write(image.copy(pixels.intersected(image.rect()))));
    return QImage::fromData(bytes, "jpeg");
}

struct JpegCase
{
    const char *name;
    QSize size;
    QImage::Format format;
    double ratio;
    // Device pixels of the grab. The rectangle may reach past the grab's edges.
    QRect crop;
};

void PrintTo(const JpegCase &c, std::ostream *out)
{
    *out << c.name;
}

class CaptureJpeg : public ::testing::TestWithParam<JpegCase>
{
};

} // namespace

TEST_P(CaptureJpeg, CropIsQtsOwnJpegRoundTripPixelForPixel)
{
    const JpegCase &c = GetParam();
    const QImage grab = screenLike(c.size, c.format, c.ratio);
    // A const lvalue is passed, so the grab stays with the caller.
    const std::optional<QImage> mine = SnipUtil::cropToJpeg(grab, c.crop);
    ASSERT_TRUE(mine.has_value());
    const QImage qts = qtRoundTrip(grab, c.crop);
    // Sizes are compared first. In reaching_past_the_grab, the 100 by 100 crop at (100, 60) of a
    // 160 by 120 grab must come out as 60 by 60 on both sides.
    ASSERT_EQ(mine->size(), qts.size());
    EXPECT_EQ(mine->format(), QImage::Format_RGB32);
    EXPECT_EQ(mine->devicePixelRatio(), c.ratio);
    // QImage equality compares size, format and every pixel, so this is an exact match with Qt's
    // own round trip.
    EXPECT_TRUE(*mine == qts);
    // Not the grab itself: JPEG at quality 100 still changes some pixels of this content.
    EXPECT_FALSE(*mine == grab.copy(c.crop).convertToFormat(QImage::Format_RGB32));
}

// The premultiplied and three-byte grabs check that a grab in another format still yields RGB32.
// three_byte_grab also carries a ratio of 1.5 through.
INSTANTIATE_TEST_SUITE_P(
    Crops, CaptureJpeg,
    ::testing::Values(
        JpegCase{"whole_image", {301, 203}, QImage::Format_RGB32, 1, {0, 0, 301, 203}},
        JpegCase{"odd_offset_and_size", {301, 203}, QImage::Format_RGB32, 1, {7, 5, 123, 77}},
        JpegCase{"at_ratio_2", {400, 300}, QImage::Format_RGB32, 2, {33, 41, 250, 199}},
        JpegCase{"premultiplied_grab",
                 {160, 120},
                 QImage::Format_ARGB32_Premultiplied,
                 1,
                 {10, 10, 100, 90}},
        JpegCase{"three_byte_grab", {160, 120}, QImage::Format_RGB888, 1.5, {3, 0, 157, 120}},
        JpegCase{
            "reaching_past_the_grab", {160, 120}, QImage::Format_RGB32, 1, {100, 60, 100, 100}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// A grab over memory the test owns, which tells when the grab's last reference has let it go.
class TrackedGrab
{
public:
    // The content is copied into m_memory, and m_image is built over that buffer with a cleanup
    // function that Qt calls when the last QImage sharing it lets go; the function sets
    // m_released. Members are built in declaration order, so m_memory and m_released exist before
    // m_image uses them. They are destroyed after it, which the cleanup's write needs.
    explicit TrackedGrab(const QImage &content)
        : m_memory(content.constBits(), content.constBits() + content.sizeInBytes()),
          m_image(
              m_memory.data(), content.width(), content.height(), content.bytesPerLine(),
              content.format(), [](void *released) { *static_cast<bool *>(released) = true; },
              &m_released)
    {
    }

    QImage &image() { return m_image; }
    bool released() const { return m_released; }
    bool holds(const uchar *bits) const
    {
        // Addresses are compared as integers, because C++ leaves relational comparison of pointers
        // into unrelated objects unspecified.
        const auto at = std::uintptr_t(bits), from = std::uintptr_t(m_memory.data());
        // True when the bits lie in the copied buffer, that is, when a result still lives in the
        // grab's memory.
        return at >= from && at < from + m_memory.size();
    }

private:
    std::vector<uchar> m_memory;
    bool m_released = false;
    QImage m_image;
};

struct HandOverCase
{
    const char *name;
    QSize grab;
    QRect crop;
    // Whether the result made from a handed-over grab is expected to sit in the grab's own buffer.
    bool keepsTheGrab;
};

void PrintTo(const HandOverCase &c, std::ostream *out)
{
    *out << c.name;
}

class CaptureHandOver : public ::testing::TestWithParam<HandOverCase>
{
};

} // namespace

TEST_P(CaptureHandOver, AGrabStillHeldIsNeitherWrittenNorKept)
{
    const HandOverCase &c = GetParam();
    const QImage content = screenLike(c.grab, QImage::Format_RGB32, 1);
    TrackedGrab grab(content);
    // Passed as an lvalue, the grab stays shared with the caller.
    std::optional<QImage> image = SnipUtil::cropToJpeg(grab.image(), c.crop);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(*image == qtRoundTrip(content, c.crop));
    // The grab's pixels are left as they were.
    EXPECT_TRUE(grab.image() == content);
    EXPECT_FALSE(grab.holds(image->constBits()));
    image.reset();
    // Dropping the result frees nothing of the grab, because grab.image() still refers to its
    // buffer.
    EXPECT_FALSE(grab.released());
}

TEST_P(CaptureHandOver, AGrabHandedOverAloneHoldsTheImageOnlyWhenItFillsMostOfIt)
{
    const HandOverCase &c = GetParam();
    const QImage content = screenLike(c.grab, QImage::Format_RGB32, 1);
    TrackedGrab grab(content);
    // Moving hands over the only reference, so cropToJpeg may decode into the grab's buffer or let
    // it go.
    std::optional<QImage> image = SnipUtil::cropToJpeg(std::move(grab.image()), c.crop);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(*image == qtRoundTrip(content, c.crop));
    // Rows are packed without padding: 4 bytes of RGB32 per pixel of the crop's width.
    EXPECT_EQ(image->bytesPerLine(), c.crop.width() * 4);
    // In most_of_the_screen, 280 × 190 = 53200 of the 301 × 203 = 61103 pixels, about 87%, and the
    // grab is kept. In a_window, 123 × 77 = 9471 pixels, about 15%, and it is not.
    EXPECT_EQ(grab.holds(image->constBits()), c.keepsTheGrab);
    // When the grab is not kept, its memory is let go before the result is dropped.
    EXPECT_EQ(grab.released(), !c.keepsTheGrab) << "while the image lives";
    image.reset();
    EXPECT_TRUE(grab.released()) << "once the image is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Crops, CaptureHandOver,
    ::testing::Values(HandOverCase{"whole_screen", {301, 203}, {0, 0, 301, 203}, true},
                      HandOverCase{"most_of_the_screen", {301, 203}, {7, 5, 280, 190}, true},
                      HandOverCase{"a_window", {301, 203}, {7, 5, 123, 77}, false},
                      HandOverCase{
                          "a_word_on_a_full_hd_screen", {1920, 1080}, {900, 500, 100, 100}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A 100-row window from row 100 (y down) on a 1080-row primary screen flips to y 880 to 980.
TEST(CaptureCursor, CursorPixelLandsInsideTheWindowItIsOver)
{
    const QRectF primary(0, 0, 1920, 1080);
    const Rect window{50, 880, 100, 100};
    struct Case
    {
        QPoint cursor;
        bool inside;
    };
    // Cursor rows count down from the screen's top, and row r becomes y = 1080 - r - 1. Rows 100
    // and 199 land on 979 and 880, inside the window's y 880 to 980. Row 99 lands on 980, the
    // excluded top edge, and row 200 on 879, below the window. Column 150 is the excluded right
    // edge.
    for (const Case c : {Case{{50, 100}, true}, Case{{149, 199}, true}, Case{{50, 99}, false},
                         Case{{50, 200}, false}, Case{{150, 150}, false}}) {
        const QPointF p = QtScreens::cursorToGlobal(c.cursor, primary);
        EXPECT_EQ(window.contains(Point{p.x(), p.y()}), c.inside)
            << c.cursor.x() << "," << c.cursor.y();
    }
    // A primary screen that is not at Qt's origin (X11 puts the leftmost screen there).
    const QPointF p = QtScreens::cursorToGlobal({1930, 0}, QRectF(1920, 0, 1280, 1024));
    // x is taken from the primary's left edge, 1930 - 1920 = 10, and row 0 becomes 1024 - 0 - 1 =
    // 1023.
    EXPECT_EQ(p, QPointF(10, 1023));
}

// A panel's mouse event says the same point as the cursor over that pixel would, also at a
// fractional position (Wayland's) and past the panel's edges (a drag the panel holds).
TEST(CaptureCursor, APanelEventLandsWhereTheCursorOverItsPixelWould)
{
    const QRectF primary(0, 0, 800, 600);
    // Qt's (-640, 100, 640, 480), left of the primary and lower.
    const Rect leftFrame{-640, 20, 640, 480};
    for (const QPointF widget : {QPointF(0, 0), QPointF(0.75, 0.25), QPointF(639.5, 479.9),
                                 QPointF(-3.5, 10), QPointF(700, -0.5)}) {
        // A widget point's cursor pixel is its floor plus the panel's Qt origin (-640, 100), and
        // widgetToGlobal must agree with it. So (0.75, 0.25) lands on pixel (-640, 100), global
        // (-640, 499). (-3.5, 10), off the panel, floors to x -644.
        const QPoint cursor(int(std::floor(widget.x())) - 640, int(std::floor(widget.y())) + 100);
        const QPointF expected = QtScreens::cursorToGlobal(cursor, primary);
        EXPECT_EQ(geometry::widgetToGlobal(widget, leftFrame), (Point{expected.x(), expected.y()}))
            << widget.x() << "," << widget.y();
    }
    // Point (0, 479.9) is cursor row 579, global y 600 - 579 - 1 = 20, exactly the frame's
    // included bottom edge. Point (639.9, 0) gives x -1, just inside the excluded edge at 0.
    EXPECT_TRUE(leftFrame.contains(geometry::widgetToGlobal({0, 479.9}, leftFrame)));
    EXPECT_TRUE(leftFrame.contains(geometry::widgetToGlobal({639.9, 0}, leftFrame)));
}
