// The plug-in as libDaxo loads it, and the image I/O that reaches it.
#include "api/images_list.h"
#include "daxo/format_managers.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "photonics_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/plugin_2dio.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using namespace photonics_fixture;
using varnok_test::temp_folder;
using varnok_test::throws;

class Ruvel_ImageIo : public testing::Test {
protected:
    // Runs once before the suite's first test, so the formats are registered by the time a test
    // looks for the record or reads an image.
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }
    temp_folder dir;
    qor::imagesList list;
};

TEST_F(Ruvel_ImageIo, two_read_only_records) {
    plg2dPlugInfo* first = varnok_test::checked_2dio_record("Ruvel");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->formats.size(), 2u);
    const char* extensions[] = {"flf", "tif"};
    for (int k = 0; k < 2; ++k) {
        // The order of the formats counts: flf is expected first, tif second.
        const plg2dFormatInfo& f = first->formats[std::size_t(k)];
        EXPECT_EQ(f.extension, extensions[k]);
        EXPECT_EQ(f.name, "Photonics");
        EXPECT_TRUE(f.can_read);
        EXPECT_FALSE(f.can_write);
        EXPECT_NE(f.read, nullptr);
        EXPECT_EQ(f.write, nullptr);
        EXPECT_EQ(f.reader, nullptr);
        EXPECT_EQ(f.writer, nullptr);
    }
}

TEST_F(Ruvel_ImageIo, read_image_reaches_both_forms_and_writing_is_refused) {
    // The length, 502,672, selects the form of 648 columns, and the upper-case extension must
    // still find the reader.
    write_sized(dir / "x.FLF", 32 + 515 * 976, {{32, {0x12, 0x34, 0x56}}});
    tif_file tif;
    // 0x45 and the high half of 0x60 make the first pixel: 0x45 * 16 + 6 = 0x456.
    tif.rows = {{0, {0x45, 0x60, 0x00}}};
    tif.write(dir / "x.tif");

    qor::image* flf = read_image(list, dir / "x.FLF", "", "", {}, true);
    ASSERT_NE(flf, nullptr);
    EXPECT_EQ(flf->nx, 648);
    EXPECT_EQ(flf->data()(0, 0), 0x123);
    qor::image* tif_image = read_image(list, dir / "x.tif", "", "", {}, true);
    ASSERT_NE(tif_image, nullptr);
    EXPECT_EQ(tif_image->data()(0, 0), 0x456);
    EXPECT_EQ(list.count(), 2);

    // One name in lower and one in upper case: the refusal carries the source Plug2DIO, not the
    // plug-in's own name, and must leave no file at the path.
    for (const char* name : {"y.flf", "y.TIF"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(throws<qor::FileError>([&] { write_image(*flf, dir / name, "", true); },
                                           "Plug2DIO", 41, "File error!"));
        EXPECT_FALSE(fs::exists(dir / name));
    }
}

} // namespace
