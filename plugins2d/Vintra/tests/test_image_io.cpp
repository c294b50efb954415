// The plug-in as libDaxo loads it, and the image I/O that reaches it.
#include "api/images_list.h"
#include "crw_fixture.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/plugin_2dio.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using namespace crw_fixture;
using varnok_test::temp_folder;
using varnok_test::throws;

// Each test runs on a fresh fixture, so list starts empty and the count of 1 checked below comes
// from that test's own read.
class Vintra_ImageIo : public testing::Test {
protected:
    // Runs once before the suite's first test; the reads and writes below find the format through
    // this registration.
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }
    temp_folder dir;
    qor::imagesList list;
};

TEST_F(Vintra_ImageIo, one_read_only_record_with_a_reader) {
    plg2dPlugInfo* first = varnok_test::checked_2dio_record("Vintra");
    // Fatal, like the size and reader checks, because the lines after them dereference what they
    // test.
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->formats.size(), 1u);
    const plg2dFormatInfo& f = first->formats[0];
    EXPECT_TRUE(f.can_read);
    EXPECT_FALSE(f.can_write);
    EXPECT_EQ(f.extension, "crw");
    EXPECT_EQ(f.name, "CRW");
    EXPECT_NE(f.read, nullptr);
    EXPECT_EQ(f.write, nullptr);
    EXPECT_EQ(f.writer, nullptr);
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(f.reader->extension(), "crw");
    EXPECT_EQ(f.reader->format_name(), "CRW file");
}

TEST_F(Vintra_ImageIo, read_image_reaches_it_and_writing_is_refused) {
    // The upper-case extension checks that the lookup matches the record's "crw" whatever the
    // case.
    varnok_test::write_file(dir / "x.CRW",
                            crw_file(false, {pro70()}, raw_area([](int, int) { return 2u; })));
    qor::image* im = read_image(list, dir / "x.CRW", "", "", {}, true);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->nx, 776);
    EXPECT_EQ(im->ny, 512);
    EXPECT_EQ(im->data()(3, 3), 96.0f);
    EXPECT_EQ(list.count(), 1);

    // The record has neither write function nor writer, so the save must raise, and before it has
    // created the target.
    EXPECT_TRUE(throws<qor::FileError>([&] { write_image(*im, dir / "y.crw", "", true); },
                                       "Plug2DIO", 41, "File error!"));
    EXPECT_FALSE(fs::exists(dir / "y.crw"));
    // The same file that was read as an image above is refused for a bool array, with its path in
    // the message.
    qor::arrayStore<bool, 2> mask;
    EXPECT_TRUE(throws<qor::NotImplementedError>([&] { read_array(dir / "x.CRW", mask); },
                                                 "file_reader", 34,
                                                 "Feature not Implemented yet! (" +
                                                     (dir / "x.CRW") + ")"));
}

} // namespace
