/*
 * SPE files are built in memory, written to a temporary folder and read back, and each pixel is
 * compared with a value computed from the stored count. The rules checked are that both sides are
 * cut to multiples of 4, the rows are turned over, a stored 0 is background, and any other count s
 * becomes (s - cp1) / cp2. read_spe fills an image the caller owns and reports the precise error,
 * while read_spe_file adds a new image to a list and reports one plain error for every failure.
 * The expected errors carry the line numbers the reader raises with, so these must change together
 * with the reader.
 */
#include "nidor/io_spe.h"
#include "spe_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/random_image.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <bit>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace spe_fixture;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

class Nidor_SpeRead : public testing::Test {
  protected:
    temp_folder dir;
    qor::imagesList list;
};

// The image against the file: image row t is file row (y end - 1) - t and
// image column c file column x start + c; a stored 0 is background.
void expect_taken(const qor::image& im, const qor::qorRect& r, int type, double offset,
                  double scale) {
    // A failed ASSERT leaves only this helper, not the test that called it; it keeps the loops
    // below from running over an image of another size.
    ASSERT_EQ(im.size(), (qor::image_size{r.x1 - r.x0, r.y1 - r.y0}));
    int wrong = 0;
    for (int t = 0; t < im.ny; ++t)
        for (int c = 0; c < im.nx; ++c) {
            // For file rows 0 to 1000 the image row 0 is file row 999, and image row 999 is file
            // row 0.
            std::uint32_t s = stored_at(r.x0 + c, r.y1 - 1 - t, type);
            const float value = s ? float(double(type == 1 ? float(s) : s) * scale + offset) : 0;
            wrong += im.bkgr_const()(c, t) != (s == 0) || im.data_const()(c, t) != value;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Nidor_SpeRead, whole_file_cut_to_multiples_of_4_and_turned_over) {
    const std::string path = dir / "a.spe";
    write_file(path, spe_file(1023, 1000, 3));
    varnok_test::log_capture log;
    qor::image* im = read_spe_file(list, path, {});
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0), im);
    EXPECT_EQ(im->info.type, 4);
    EXPECT_EQ(im->info.name, path);
    EXPECT_TRUE(log.contains("Reading SPE:" + path, 5));
    // The width 1023 is cut to 1020; the height 1000 is a multiple of 4 already.
    expect_taken(*im, {0, 0, 1020, 1000}, 3, 0.0, 1.0);

    // A region: x from 4, y from 8 counted from the file's first row.
    qor::image part;
    // The region's y is counted up from the last file row, so 992 means file row 8 and 0 means the
    // end at 1000. The width from 4 to 1023 is 1019, cut to 1016, which ends at column 1020.
    read_spe(part, path, {4, 1000 - 8, 1023, 0});
    expect_taken(part, {4, 8, 1020, 1000}, 3, 0.0, 1.0);
}

TEST_F(Nidor_SpeRead, thirty_two_bit_data_and_the_information_text) {
    const std::string path = dir / "a.spe";
    write_file(path, spe_file(9, 6, 1, "f=x mach=0.5 a=2 beta=-1 cp1=100000 cp2=2"));
    qor::image* im = read_spe_file(list, path, {});
    // The scale is 1 / cp2 = 0.5 and the offset -cp1 / cp2 = -50000. Of 9 x 6 pixels 8 x 4 remain,
    // taken from the first file row on, so image pixel (0, 0) is file row 3: stored 103001, value
    // 1500.5.
    expect_taken(*im, {0, 0, 8, 4}, 1, -50000.0, 0.5);
    EXPECT_EQ(im->info.mach, 0.5);
    EXPECT_EQ(im->info.alpha, 2.0);
    EXPECT_EQ(im->info.beta, -1.0);
    EXPECT_EQ(im->info.cp1, 100000.0);
    EXPECT_EQ(im->info.cp2, 2.0);
}

TEST_F(Nidor_SpeRead, text_without_zero_stops_at_the_header_end) {
    std::string file = spe_file(8, 8, 3);
    // The identification at 2996 to 2999 must stay, or the file would be refused. None of its
    // bytes is 0, so the text has no end anywhere in the header.
    for (std::size_t k = 724; k < 4100; ++k)
        if (k < 2996 || k >= 3000)
            file[k] = 'x';
    file.replace(4100 - 6, 6, " cp2=2");
    file[4100] = file[4101] = '5'; // a first count that would read as cp2=255
    write_file(dir / "a.spe", file);
    qor::image* im = read_spe_file(list, dir / "a.spe", {});
    EXPECT_EQ(im->info.cp2, 2.0);
}

// The line and text are those of the error from read_spe; the error from read_spe_file is the same
// in every case.
struct failure_case {
    const char* what;
    std::string bytes;
    int line;
    const char* text;
};

std::string cut(std::string bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// A header alone that asks for 32767 x 32767 32-bit values: refused before
// anything is allocated.
std::string huge_header() {
    // The header is taken from a valid small file, so only the size can be the reason for the
    // refusal.
    std::string file = cut(spe_file(8, 8, 1), 4100);
    put(file, 42, std::uint16_t(32767), 2);
    put(file, 656, std::uint16_t(32767), 2);
    return file;
}

TEST_F(Nidor_SpeRead, failures_leave_the_list_unchanged) {
    // The short files lack a single byte: the header is 4100 bytes, and the rows of 8 x 8 pixels
    // are 128 bytes in 16-bit data and 256 in 32-bit data. A width of 3 is cut to 0, which is
    // refused on a different line for each data type. The width -8 is stored as 65528 and has to
    // be taken as signed to be refused.
    const failure_case cases[] = {
        {"huge size on a header alone", huge_header(), 251, "File error!"},
        {"identification", spe_file(8, 8, 3, "", 0x01234568), 171, "File error!"},
        {"signed 16-bit data", spe_file(8, 8, 2), 246, "Unsupported data type!"},
        {"width 3", spe_file(3, 8, 3), 190, "File error!"},
        {"width 3, 32-bit", spe_file(3, 8, 1), 220, "File error!"},
        {"height 0", spe_file(8, 0, 3), 190, "File error!"},
        {"negative width", spe_file(-8, 8, 3), 190, "File error!"},
        {"header cut short", cut(spe_file(8, 8, 3), 4099), 168, "File error!"},
        {"rows cut short", cut(spe_file(8, 8, 3), 4100 + 127), 251, "File error!"},
        {"32-bit rows cut short", cut(spe_file(8, 8, 1), 4100 + 255), 251, "File error!"},
    };
    // One image is in the list beforehand, so a failed read that removed or replaced something
    // would show as well as one that added something.
    auto* first = new qor::image(4, 4);
    first->clear_values();
    list.add(first, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "a.spe";
        write_file(path, c.bytes);
        qor::image im;
        EXPECT_TRUE(
            throws<qor::FileError>([&] { read_spe(im, path, {}); }, "Nidor", c.line, c.text));
        EXPECT_TRUE(throws<qor::FileError>([&] { read_spe_file(list, path, {}); }, "Nidor", 261,
                                           "File error!"));
        EXPECT_EQ(list.count(), 1);
        EXPECT_EQ(list.history().size(), 1u);
    }
}

// Random files of odd sizes, a fifth of the pixels background, read against
// the plain per-pixel form: values bit for bit, every pixel in the ROI, and
// the range kept on the image equal to a scan of the image.
TEST_F(Nidor_SpeRead, random_files_read_as_the_plain_form) {
    const std::string text = "f=x cp1=-123.5 cp2=37.25";
    // These follow from cp1 and cp2 in the text: offset -cp1 / cp2, scale 1 / cp2.
    const double offset = 123.5 / 37.25, scale = 1.0 / 37.25;
    for (int type : {3, 1})
        for (auto [width, height] : {std::pair{13, 9}, {1031, 7}, {5, 4}}) {
            SCOPED_TRACE(testing::Message() << type << " " << width << "x" << height);
            // The seed depends only on the case, so a failing case gives the same file on the next
            // run.
            std::mt19937 gen(std::uint32_t(width * 7 + height + type));
            // The counts start at 1, so a 0 comes only from the background draw.
            std::uniform_int_distribution<std::uint32_t> count(1, type == 1 ? 4000000000u : 65535u);
            std::bernoulli_distribution background(0.2);
            std::string file = spe_file(width, height, type, text);
            const int bytes = type == 1 ? 4 : 2;
            std::vector<std::uint32_t> stored(std::size_t(width) * std::size_t(height));
            for (std::size_t k = 0; k < stored.size(); ++k) {
                stored[k] = background(gen) ? 0 : count(gen);
                put(file, 4100 + k * std::size_t(bytes), stored[k], bytes);
            }
            const std::string path = dir / "r.spe";
            write_file(path, file);
            qor::image im;
            read_spe(im, path, {});
            const int nx = width - width % 4, ny = height - height % 4;
            ASSERT_EQ(im.size(), (qor::image_size{nx, ny}));
            int wrong = 0;
            for (int t = 0; t < ny; ++t)
                for (int c = 0; c < nx; ++c) {
                    // A file row keeps its full width although the image is narrower: for 13 x 9
                    // the image is 12 x 8, but the step from row to row is still 13, and image row
                    // 0 is file row 7.
                    const std::uint32_t s =
                        stored[std::size_t(ny - 1 - t) * std::size_t(width) + std::size_t(c)];
                    // Counts up to 4000000000 do not all fit a float exactly. The count is
                    // narrowed first and then scaled in double; another order could differ in the
                    // last bit, which the comparison below would catch.
                    const float value =
                        s ? float(double(type == 1 ? float(s) : float(s)) * scale + offset) : 0.0f;
                    wrong += im.bkgr_const()(c, t) != (s == 0) || !im.roi_mask()(c, t) ||
                             std::bit_cast<std::uint32_t>(im.data_const()(c, t)) !=
                                 std::bit_cast<std::uint32_t>(value);
                }
            EXPECT_EQ(wrong, 0);
            varnok_test::expect_kept_range_as_scanned(im);
        }
}

} // namespace
