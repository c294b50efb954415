#include "b16_fixture.h"
#include "halm/io_b16.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/random_image.h"
#include "varnok_test/temp_folder.h"

#include <bit>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace b16_fixture;
using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

class Halm_B16Read : public testing::Test {
  protected:
    temp_folder dir;
    qor::imagesList list;
};

// The image against the file: image row t is stored row (y end - 1) - t and
// image column c stored column x start + c; a stored 0 is background.
void expect_taken(const qor::image& im, const qor::qorRect& r, double offset, double scale) {
    ASSERT_EQ(im.size(), (qor::image_size{r.x1 - r.x0, r.y1 - r.y0}));
    int wrong = 0;
    for (int t = 0; t < im.ny; ++t)
        for (int c = 0; c < im.nx; ++c) {
            const std::uint16_t s = stored_at(r.x0 + c, r.y1 - 1 - t);
            const float value = s ? float(double(s) * scale + offset) : 0.0f;
            wrong += im.bkgr_const()(c, t) != (s == 0) || im.data_const()(c, t) != value;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Halm_B16Read, whole_file_and_a_region) {
    const std::string path = dir / "a.b16";
    write_file(path, b16_file(13, 10, std::string("f=x m=0.5 a=1 b=2 cp1=-4 cp2=2") + '\0'));
    qor::image* im = read_b16_file(list, path, {});
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0), im);
    EXPECT_EQ(im->info.name, path);
    EXPECT_EQ(im->info.mach, 0.5);
    EXPECT_EQ(im->info.beta, 2.0);
    EXPECT_EQ(im->info.cp1, -4.0);
    expect_taken(*im, {0, 0, 12, 8}, 2.0, 0.5);

    // A region away from the origin fills the image from its own first row
    // and column: x from 4, y from 4 counted from the first stored row.
    qor::image part;
    read_b16(part, path, {4, 10 - 4, 13, 0});
    expect_taken(part, {4, 4, 12, 8}, 2.0, 0.5);
}

TEST_F(Halm_B16Read, text_without_zero_ends_with_its_field) {
    std::string text(110, 'x');
    text.replace(110 - 6, 6, " cp2=4");
    std::string file = b16_file(8, 8, text);
    file[128] = file[129] = '5'; // a first count that would read as cp2=455
    write_file(dir / "a.b16", file);
    qor::image* im = read_b16_file(list, dir / "a.b16", {});
    EXPECT_EQ(im->info.cp2, 4.0);
}

std::string cut(std::string bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST_F(Halm_B16Read, failures_pass_on_and_leave_the_list_unchanged) {
    struct failure_case {
        const char* what;
        std::string bytes;
        int line;
    };
    qor::image narrow(3, 100);
    narrow.clear_values();
    write_b16_image(&narrow, dir / "narrow.b16");
    std::string huge = cut(b16_file(8, 8), 128); // a header alone asking for 65535 x 65535
    put(huge, 12, std::uint16_t(65535), 2);
    put(huge, 16, std::uint16_t(65535), 2);
    const failure_case cases[] = {
        {"huge size on a header alone", huge, 84},
        {"no PCO-", b16_file(8, 8, std::string(1, '\0'), "PCX-"), 78},
        {"header size 127", b16_file(8, 8, std::string(1, '\0'), "PCO-", 127), 81},
        {"3 x 100, written here", read_file(dir / "narrow.b16"), 91},
        {"header cut short", cut(b16_file(8, 8), 127), 84},
        {"rows cut short", cut(b16_file(8, 8), 128 + 127), 84},
    };
    auto* first = new qor::image(4, 4);
    first->clear_values();
    list.add(first, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "a.b16";
        write_file(path, c.bytes);
        EXPECT_TRUE(throws<qor::FileError>([&] { read_b16_file(list, path, {}); }, "Halm", c.line,
                                           "File error!"));
        EXPECT_EQ(list.count(), 1);
        EXPECT_EQ(list.history().size(), 1u);
    }
}

// Random files of odd sizes, a fifth of the pixels background, read against
// the plain per-pixel form: values bit for bit, every pixel in the ROI, and
// the range kept on the image equal to a scan of the image.
TEST_F(Halm_B16Read, random_files_read_as_the_plain_form) {
    std::string text = "f=x cp1=-123.5 cp2=37.25";
    text.push_back('\0');
    const double offset = 123.5 / 37.25, scale = 1.0 / 37.25;
    for (auto [width, height] : {std::pair{13, 9}, {1031, 7}, {5, 4}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        std::mt19937 gen(std::uint32_t(width * 7 + height));
        std::uniform_int_distribution<int> count(1, 65535);
        std::bernoulli_distribution background(0.2);
        std::string file = b16_file(width, height, text);
        std::vector<std::uint16_t> stored(std::size_t(width) * std::size_t(height));
        for (std::size_t k = 0; k < stored.size(); ++k) {
            stored[k] = background(gen) ? 0 : std::uint16_t(count(gen));
            put(file, 128 + 2 * k, stored[k], 2);
        }
        const std::string path = dir / "r.b16";
        write_file(path, file);
        qor::image im;
        read_b16(im, path, {});
        const int nx = width - width % 4, ny = height - height % 4;
        ASSERT_EQ(im.size(), (qor::image_size{nx, ny}));
        int wrong = 0;
        for (int t = 0; t < ny; ++t)
            for (int c = 0; c < nx; ++c) {
                const std::uint16_t s =
                    stored[std::size_t(ny - 1 - t) * std::size_t(width) + std::size_t(c)];
                const float value = s ? float(double(s) * scale + offset) : 0.0f;
                wrong += im.bkgr_const()(c, t) != (s == 0) || !im.roi_mask()(c, t) ||
                         std::bit_cast<std::uint32_t>(im.data_const()(c, t)) !=
                             std::bit_cast<std::uint32_t>(value);
            }
        EXPECT_EQ(wrong, 0);
        varnok_test::expect_kept_range_as_scanned(im);
    }
}

} // namespace
