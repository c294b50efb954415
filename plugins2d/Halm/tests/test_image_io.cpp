// The plug-in as libDaxo loads it, and the image I/O that goes through it.
#include "api/images_list.h"
#include "b16_fixture.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "varnok_test/plugin_2dio.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace b16_fixture;
using varnok_test::temp_folder;
using varnok_test::write_file;

class Halm_ImageIo : public testing::Test {
  protected:
    // Runs once, before the first test: read_image and write_image find the format among the
    // registered plug-ins.
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }
    temp_folder dir;
    qor::imagesList list;
};

// Its one format, after the checks of its record.
const plg2dFormatInfo* b16_format() {
    plg2dPlugInfo* info = varnok_test::checked_2dio_record("Halm");
    // Null when the record fails its checks or does not hold exactly one format, so callers assert
    // on it before use.
    return info && info->formats.size() == 1 ? &info->formats[0] : nullptr;
}

TEST_F(Halm_ImageIo, one_format_with_its_objects) {
    const plg2dFormatInfo* f = b16_format();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->can_read && f->can_write);
    EXPECT_EQ(f->extension, "b16");
    EXPECT_EQ(f->name, "PCO");
    EXPECT_TRUE(f->read && f->write);
    ASSERT_TRUE(f->reader && f->writer);
    EXPECT_EQ(f->reader->extension(), "b16");
    EXPECT_EQ(f->reader->format_name(), "Pco file");
    EXPECT_EQ(f->writer->extension(), "b16");
    EXPECT_EQ(f->writer->format_name(), "Pco file");
}

// Goes through the library's image I/O first, then calls the record's objects directly for the
// array functions.
TEST_F(Halm_ImageIo, read_and_write_reach_the_plugin_and_its_objects) {
    write_file(dir / "x.b16", b16_file(9, 8));
    qor::image* im = read_image(list, dir / "x.b16", "", "", {}, true);
    ASSERT_NE(im, nullptr);
    // The file is 9 wide; the reader cuts that to 8, a multiple of 4.
    EXPECT_EQ(im->size(), (qor::image_size{8, 8}));

    // The capital extension must find the same format as b16.
    write_image(*im, dir / "y.B16", "", true);
    qor::image* back = read_image(list, dir / "y.B16", "", "", {}, true);
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->data_const()(3, 2), im->data_const()(3, 2), 0.01);
    EXPECT_EQ(back->bkgr_const()(3, 2), im->bkgr_const()(3, 2));

    const plg2dFormatInfo* f = b16_format();
    ASSERT_NE(f, nullptr);
    // 4 is the smallest side that the cut to multiples of 4 leaves standing.
    qor::arrayStore<unsigned short, 2> raw(4, 4);
    raw.fill(9);
    f->writer->write_raw_array(raw, dir / "raw.b16");
    qor::image* from_raw = read_image(list, dir / "raw.b16", "", "", {}, true);
    ASSERT_NE(from_raw, nullptr);
    // Raw counts are written with cp1=0 cp2=1, so 9 reads back as 9.
    EXPECT_EQ(from_raw->data_const()(1, 1), 9.0f);

    qor::arrayStore<unsigned short, 2> untouched(2, 2);
    untouched.fill(5);
    f->reader->read_raw_array(untouched, dir / "raw.b16"); // arrays are not read back
    EXPECT_EQ(untouched(1, 1), 5);

    qor::image filled;
    f->reader->read_image(filled, dir / "raw.b16");
    EXPECT_EQ(filled.size(), (qor::image_size{4, 4}));
    // The three read_image calls each added an image; the reader object filled the caller's own
    // image and left the list alone.
    EXPECT_EQ(list.count(), 3);
}

} // namespace
