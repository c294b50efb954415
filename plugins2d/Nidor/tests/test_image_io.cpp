// The plug-in as libDaxo loads it, and the image I/O that goes through it.
#include "api/images_list.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "spe_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/plugin_2dio.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace spe_fixture;
using varnok_test::temp_folder;
using varnok_test::write_file;

class Nidor_ImageIo : public testing::Test {
  protected:
    // Registration runs once, before the first test of the suite, and both tests rely on it; the
    // folder and the list are new for each test.
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }
    temp_folder dir;
    qor::imagesList list;
};

TEST_F(Nidor_ImageIo, one_format_without_objects) {
    plg2dPlugInfo* first = varnok_test::checked_2dio_record("Nidor");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->formats.size(), 1u);
    const plg2dFormatInfo& f = first->formats[0];
    EXPECT_TRUE(f.can_read && f.can_write);
    EXPECT_EQ(f.extension, "spe");
    EXPECT_EQ(f.name, "Princeton");
    EXPECT_TRUE(f.read && f.write);
    EXPECT_EQ(f.reader, nullptr);
    EXPECT_EQ(f.writer, nullptr);
}

TEST_F(Nidor_ImageIo, read_and_write_image_reach_the_plugin) {
    write_file(dir / "x.SPE", spe_file(9, 8, 3));
    qor::image* im = read_image(list, dir / "x.SPE", "", "", {}, true);
    ASSERT_NE(im, nullptr);
    // The file is 9 columns wide, and the reader cuts each side down to a multiple of 4, so 8
    // columns remain.
    EXPECT_EQ(im->size(), (qor::image_size{8, 8}));
    EXPECT_EQ(im->info.type, 4);

    write_image(*im, dir / "y.Spe", "", true);
    qor::image* back = read_image(list, dir / "y.Spe", "", "", {}, true);
    ASSERT_NE(back, nullptr);
    // The stored values run from 1 to 7008, so one count of the written file is 7007 / 32766,
    // about 0.21. Rounding to the nearest count moves a value by at most half of that, about 0.11,
    // which 0.2 allows.
    EXPECT_NEAR(back->data_const()(3, 2), im->data_const()(3, 2), 0.2);
    EXPECT_EQ(list.count(), 2);

    // Type 2 is the one the reader refuses.
    write_file(dir / "z.spe", spe_file(8, 8, 2));
    // The reader's error names the file read, and the reason the reader met
    // before its plain file error.
    EXPECT_TRUE(varnok_test::throws<qor::FileError>(
        [&] { read_image(list, dir / "z.spe", "", "", {}, true); }, "Nidor", 261,
        "File error! (" + (dir / "z.spe") + ")\nUnsupported data type! in:Nidor:246"));
    // The refused file has added no image.
    EXPECT_EQ(list.count(), 2);
}

} // namespace
