// The display bitmap of the image document: layout, pixel indices and the
// allocation failure.
#include "pictra/image_doc.h"

#include "daxo/images.h"
#include "varnok_test/random_image.h"
#include "varnok_test/ui_script.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// Each test puts images in the list that qor::get_images() returns, and a default-built ImageDoc
// then works on the current one. The list outlives the test, so it is cleared on both sides: an
// image left by another test would otherwise shift the selection.
struct display : testing::Test {
    varnok_test::ui_script script;
    qor::imagesList& list = qor::get_images();

    display() { list.clear(); }
    ~display() override { list.clear(); }

    // A new current image of values 0, all in the ROI, no background.
    qor::image& add(int nx, int ny) {
        // The test never deletes the image: the raw pointer is handed to the list, and
        // select_last() makes it the current image that the document will draw.
        auto* im = new qor::image();
        im->recreate(nx, ny);
        im->data().name = "Pressure";
        list.add(im, false);
        list.select_last();
        return *im;
    }
};

// The header is copied out with memcpy because the block is a plain byte array; reading it through
// a cast pointer would break the aliasing rules.
ui::bitmap_info_header header_of(const std::uint8_t* block) {
    ui::bitmap_info_header h;
    std::memcpy(&h, block, sizeof h);
    return h;
}

TEST_F(display, rows_are_padded_to_four_bytes_from_image_row_0) {
    // 1037 is one more than a multiple of 4, so each row needs the largest padding, 3 bytes: 1037
    // + 3 = 1040.
    qor::image& im = add(1037, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 1037; ++x)
            im.data()(x, y) = float(50 * y); // rows 0, 50, 100
    ImageDoc doc;
    ASSERT_TRUE(doc.build_display_bitmap(1037, 3, true));
    ASSERT_TRUE(doc.refresh_display());
    const ui::bitmap_info_header h = header_of(doc.display_bitmap.get());
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.width, 1037);
    EXPECT_EQ(h.height, 3);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bit_count, 8);
    EXPECT_EQ(h.compression, ui::BI_RGB);
    EXPECT_EQ(h.size_image, 1040u * 3u);
    EXPECT_EQ(h.x_pels_per_meter, 1);
    EXPECT_EQ(h.y_pels_per_meter, 1);
    EXPECT_EQ(h.clr_used, 0u);
    EXPECT_EQ(h.clr_important, 0u);
    EXPECT_EQ(doc.display_min, 0.0);
    EXPECT_EQ(doc.display_max, 100.0);
    EXPECT_EQ(doc.zoom_rect.right, 1037);
    EXPECT_EQ(doc.prev_zoom_rect.bottom, 3);

    const std::uint8_t* bits = doc.find_bitmap_bits();
    // The bits follow the 40-byte header and a full colour table of 256 entries of 4 bytes, 1024
    // in all.
    ASSERT_EQ(bits, doc.display_bitmap.get() + 40 + 1024);
    // With the range 0 to 100 the ROI colours run from 10 to 137, 1.27 per unit. The value 50
    // gives 10 + 63.5 = 73.5, cut to 73.
    const int expected[] = {10, 73, 137};
    for (int y = 0; y < 3; ++y) {
        const std::uint8_t* row = bits + 1040 * y;
        EXPECT_EQ(row[0], expected[y]) << y;
        EXPECT_EQ(row[1036], expected[y]) << y;
        // Or-ing the three bytes gives 0 only when each of them is 0, so one check covers the
        // whole padding.
        EXPECT_EQ(row[1037] | row[1038] | row[1039], 0) << "padding of row " << y;
    }
    // The view draws from the same block: header and colours.
    const ui::bitmap_info info = doc.display_info();
    EXPECT_EQ(info.header.width, 1037);
    ASSERT_EQ(info.colors.size(), 256u);
    EXPECT_EQ(info.colors[73], doc.paint_palette.colors[73]);
    EXPECT_EQ(doc.display_palette, info.colors);

    // Another size: the header follows.
    add(8, 2);
    // The last argument false keeps the zoom: the header takes the new size while zoom_rect still
    // ends at 1037. A width of 8 needs no padding, so the image takes 8 * 2 = 16 bytes.
    ASSERT_TRUE(doc.build_display_bitmap(8, 2, false));
    EXPECT_EQ(header_of(doc.display_bitmap.get()).size_image, 16u);
    EXPECT_EQ(doc.zoom_rect.right, 1037) << "no reset";
}

// With colours used at 0 the table has 2 to the power of the bit count entries of 4 bytes: 1 bit
// gives 8 bytes, 4 bits 64, 8 bits 1024, and 24 bits has no table. A count that is not 0 wins over
// the bit count, so 5 used colours give 20 bytes.
TEST(Pictra_FindBitmapBits, the_table_size_comes_from_colours_used_or_the_bit_count) {
    const struct {
        std::uint16_t bits;
        std::uint32_t used;
        std::size_t offset;
    } cases[] = {
        {8, 0, 40 + 1024}, {1, 0, 40 + 8}, {4, 0, 40 + 64}, {24, 0, 40}, {8, 5, 40 + 20},
    };
    for (const auto& c : cases) {
        std::uint8_t block[64] = {};
        ui::bitmap_info_header h;
        h.bit_count = c.bits;
        h.clr_used = c.used;
        std::memcpy(block, &h, sizeof h);
        EXPECT_EQ(std::size_t(find_bitmap_bits(block) - block), c.offset)
            << c.bits << " bits, " << c.used << " used";
    }
}

TEST_F(display, a_failed_allocation_is_reported_and_leaves_no_bitmap) {
    add(16, 16);
    ImageDoc doc;
    // The allocator is a static function pointer shared by all documents, so it is put back right
    // after the build, before a check can end the test early.
    auto* saved = ImageDoc::allocate_bitmap;
    ImageDoc::allocate_bitmap = [](std::size_t) -> std::uint8_t* { return nullptr; };
    script->answer(ui::IDOK, "Memory allocation failture!");
    const bool built = doc.build_display_bitmap(16, 16, true);
    ImageDoc::allocate_bitmap = saved;
    EXPECT_FALSE(built);
    EXPECT_EQ(doc.display_bitmap, nullptr);
    EXPECT_FALSE(doc.refresh_display());
    // One message for two failed calls: the build reports the failure, and refresh_display()
    // without a bitmap returns false silently.
    ASSERT_EQ(script.shown().size(), 1u);
}

TEST_F(display, indices_inside_and_outside_the_roi) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Inside the ROI values map to 10..137, outside to 139..202: 50 outside gives 139 + 31.5 =
    // 170.5, cut to 170. Values beyond the limits take the end colour, NaN takes the lowest one,
    // and background takes 138 inside or 203 outside whatever the value is.
    const struct {
        float value;
        bool roi, bkgr;
        int index;
    } cases[] = {
        {50, true, false, 73},   {50, false, false, 170},  {-5, true, false, 10},
        {-5, false, false, 139}, {100, true, false, 137},  {250, false, false, 202},
        {50, true, true, 138},   {50, false, true, 203},   {nan, true, false, 10},
        {nan, false, false, 139}, {nan, true, true, 138},
    };
    const int n = int(std::size(cases));
    qor::image& im = add(n, 1);
    for (int i = 0; i < n; ++i) {
        im.data()(i, 0) = cases[i].value;
        im.roi()(i, 0) = cases[i].roi;
        im.bkgr()(i, 0) = cases[i].bkgr;
    }
    ImageDoc doc;
    ASSERT_TRUE(doc.build_display_bitmap(n, 1, true));
    // The limits are set after the build, so refresh_display() maps over 0 to 100 and not over the
    // image's own values, which reach from -5 to 250.
    doc.display_min = 0;
    doc.display_max = 100;
    ASSERT_TRUE(doc.refresh_display());
    const std::uint8_t* bits = doc.find_bitmap_bits();
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(int(bits[i]), cases[i].index)
            << cases[i].value << (cases[i].roi ? " in" : " out") << (cases[i].bkgr ? " bkgr" : "");
}

// The index of one pixel as the display defines it, branch by branch.
int plain_index(const ImageDoc& doc, float value, bool background, bool inside) {
    const image_palette& p = doc.paint_palette;
    if (background)
        return inside ? p.roi_bkgr : p.pale_bkgr;
    // The negated test also catches a reversed range and NaN, which fail every comparison with
    // 1e-5. The floor keeps the division below from dividing by 0.
    double range = doc.display_max - doc.display_min;
    if (!(range > 1e-5))
        range = 1e-5;
    const double lo = inside ? p.paint_lo : p.pale_lo, hi = inside ? p.paint_hi : p.pale_hi;
    const double a = (hi - lo) / range, b = lo - doc.display_min * a;
    // The test compares indices exactly, so the form of this sum matters: another order of
    // operations can round across a whole number and change the index.
    const double x = double(value) * a + b;
    // Written as a negation so that a NaN, from the value or from the limits, lands on the lowest
    // colour instead of reaching the integer conversion.
    if (!(x >= lo))
        return std::uint8_t(lo);
    if (x > hi)
        return std::uint8_t(hi);
    return std::uint8_t(int(x));
}

// The row loop against the per-pixel form on random images of odd sizes with
// random masks, NaN, infinities and zeros, over the image's own range and
// ranges that clip, collapse or are not numbers.
TEST_F(display, indices_equal_the_per_pixel_form) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int nx, ny;
    } sizes[] = {{1, 1}, {3, 1}, {1, 7}, {5, 3}, {17, 9}, {1037, 3}, {64, 5}};
    // {0, 0} and {20, 20} collapse to the floor of 1e-5, {99, -99} is reversed and meets the same
    // floor, and a NaN limit sends every pixel that is not background to the lowest colour of its
    // range.
    const std::pair<double, double> ranges[] = {
        {0, 0}, {-50, 50}, {20, 20}, {-1e30, 1e30}, {99, -99}, {nan, 10}};
    for (const auto& z : sizes)
        for (std::uint32_t seed = 1; seed <= 2; ++seed) {
            auto made = varnok_test::random_image({z.nx, z.ny, seed, 0.2, 0.6, true});
            qor::image* im = made.release();
            list.add(im, false);
            list.select_last();
            ImageDoc doc;
            ASSERT_TRUE(doc.build_display_bitmap(z.nx, z.ny, true));
            // Rounds the width up to a multiple of 4: 5 gives 8, 17 gives 20, and 64 stays 64.
            const std::size_t stride = (std::size_t(z.nx) + 3) & ~std::size_t(3);
            // One round more than there are ranges, hence k - 1 below. The bitmap is built once
            // per image and only refreshed for each new range.
            for (std::size_t k = 0; k <= std::size(ranges); ++k) {
                if (k > 0) { // the first round keeps the image's own range
                    doc.display_min = ranges[k - 1].first;
                    doc.display_max = ranges[k - 1].second;
                }
                SCOPED_TRACE(testing::Message() << z.nx << "x" << z.ny << " seed " << seed
                                                << " range " << doc.display_min << " "
                                                << doc.display_max);
                ASSERT_TRUE(doc.refresh_display());
                const std::uint8_t* bits = doc.find_bitmap_bits();
                // Mismatches are counted, so a broken loop fails once per round and not once per
                // pixel.
                int wrong = 0;
                for (int y = 0; y < z.ny; ++y)
                    for (int x = 0; x < z.nx; ++x)
                        wrong += bits[std::size_t(y) * stride + std::size_t(x)] !=
                                 plain_index(doc, im->data_const()(x, y), im->bkgr_const()(x, y),
                                             im->roi_mask()(x, y));
                EXPECT_EQ(wrong, 0);
            }
        }
}

TEST_F(display, a_constant_image_takes_the_first_paint_colour) {
    qor::image& im = add(5, 4);
    im.fill_data(7.25f);
    // The one pixel outside the ROI must take the first pale colour, 139, which shows that the
    // collapsed range is handled in both colour ranges.
    im.roi()(0, 0) = false;
    ImageDoc doc;
    ASSERT_TRUE(doc.build_display_bitmap(5, 4, true));
    ASSERT_TRUE(doc.refresh_display());
    EXPECT_EQ(doc.display_min, doc.display_max);
    const std::uint8_t* bits = doc.find_bitmap_bits();
    // A width of 5 is padded to 8 bytes, hence the step of 8 per row.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(int(bits[8 * y + x]), x == 0 && y == 0 ? 139 : 10) << x << ", " << y;
}

} // namespace
