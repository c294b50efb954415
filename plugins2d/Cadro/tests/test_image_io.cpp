// The plug-in as libDaxo loads it, and the image I/O that goes through it.
#include "api/images_list.h"
#include "daxo/format_managers.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "imp_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/plugin_2dio.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using namespace imp_fixture;
using strings = std::vector<std::string>;
using varnok_test::temp_folder;
using varnok_test::throws;

// The plug-ins are registered once for the suite, while googletest builds a new fixture, and so a
// new folder and list, for each test.
class Cadro_ImageIo : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // From elsewhere: the program folder is found without the current one.
        temp_folder away;
        // Declared after the temporary folder and so destroyed before it, while the folder the
        // process stands in still exists.
        varnok_test::current_folder_guard keep;
        fs::current_path(away.path());
        qor::register_plugins("*.2dio", nullptr);
    }
    temp_folder dir;
    qor::imagesList list;
};

TEST_F(Cadro_ImageIo, loaded_from_the_program_folder_with_one_format) {
    const qor::plugin_module* m = varnok_test::module_2dio("Cadro");
    ASSERT_NE(m, nullptr);
    // Both sides are made canonical, so links or relative parts in either path don't matter.
    EXPECT_EQ(fs::canonical(fs::path(m->file).parent_path()), fs::canonical(VARNOK_BIN_DIR));

    plg2dPlugInfo* first = varnok_test::checked_2dio_record("Cadro");
    ASSERT_NE(first, nullptr);
    // Stops the test here if the count is wrong, as the next line indexes the first format.
    ASSERT_EQ(first->formats.size(), 1u);
    const plg2dFormatInfo& f = first->formats[0];
    EXPECT_TRUE(f.can_read && f.can_write);
    EXPECT_EQ(f.extension, "imp");
    EXPECT_EQ(f.name, "IMP");
    EXPECT_TRUE(f.read && f.write);
    ASSERT_TRUE(f.reader && f.writer);
    EXPECT_EQ(f.reader->extension(), "imp");
    EXPECT_EQ(f.reader->format_name(), "Imp file");
    EXPECT_EQ(f.writer->extension(), "imp");
    EXPECT_EQ(f.writer->format_name(), "Imp file");
}

TEST_F(Cadro_ImageIo, lists_hold_the_records_then_the_installed_formats) {
    // The program folder holds the other format plug-ins too; Cadro's name
    // sorts first.
    const strings read = qor::get_2dio()->getSupportedExtensionsRead();
    const strings write = qor::get_2dio()->getSupportedExtensionsWrite();
    ASSERT_GE(read.size(), 2u);
    ASSERT_GE(write.size(), 2u);
    // One record gives two entries, its name "IMP" and then its extension "imp". Only the first
    // two are compared, because the rest depends on the other plug-ins present.
    EXPECT_EQ(strings(read.begin(), read.begin() + 2), (strings{"IMP", "imp"}));
    EXPECT_EQ(strings(write.begin(), write.begin() + 2), (strings{"IMP", "imp"}));
    // Formats are installed for reading alone, so the read list must grow at its end while the
    // write list stays the same.
    qor::install_2dio_formats({"SPE", "spe"}, {});
    strings installed = read;
    installed.insert(installed.end(), {"SPE", "spe"});
    EXPECT_EQ(qor::get_2dio()->getSupportedExtensionsRead(), installed);
    EXPECT_EQ(qor::get_2dio()->getSupportedExtensionsWrite(), write);
    // The installed formats outlive this test, so they are emptied again for the tests that
    // follow. The checks since the install are EXPECTs, which don't return early, so this line is
    // reached even when they fail.
    qor::install_2dio_formats({}, {});
}

TEST_F(Cadro_ImageIo, read_image_names_the_data_and_reads_the_markers) {
    auto im = make_image(8, 4, "Pressure");
    im->markers.add_xy(1.5, 2.5, true, 7);
    write_image(*im, dir / "a.IMP", dir / "a.mrk", true); // extension without case
    EXPECT_TRUE(fs::exists(dir / "a_files/Pressure.gz"));

    // The name passed in replaces the function name "Pressure" stored in the header.
    qor::image* read = read_image(list, dir / "a.IMP", dir / "a.mrk", "wind_off_sens", {}, true);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0), read);
    EXPECT_EQ(read->data().name, "wind_off_sens");
    // Pixel (7, 3) was made as 7 + 1000 * 3.
    EXPECT_EQ(read->data()(7, 3), 3007.0f);
    ASSERT_EQ(read->markers.size(), 1);
    EXPECT_DOUBLE_EQ(read->markers.markers[0].y, 2.5);
    EXPECT_EQ(read->markers.markers[0].id, 7);

    // With an empty name the header's own is kept, and with an empty marker path the image has no
    // markers although a.mrk exists.
    qor::image* plain = read_image(list, dir / "a.IMP", "", "", {}, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->data().name, "Pressure");
    EXPECT_EQ(plain->markers.size(), 0);
}

TEST_F(Cadro_ImageIo, nothing_to_read_gives_null) {
    varnok_test::write_file(dir / "a.qqq", "data");
    // An empty path, a file that does not exist, and a file that exists but has an unknown
    // extension. None throws, but each must leave a log entry and add neither an image nor history
    // to the list.
    for (std::string path : {std::string(), dir / "none.imp", dir / "a.qqq"}) {
        SCOPED_TRACE(path);
        varnok_test::log_capture log;
        EXPECT_EQ(read_image(list, path, "", "x", {}, true), nullptr);
        EXPECT_EQ(read_image_ROI(list, path, dir / "r.imp", "", "x", {}, true), nullptr);
        EXPECT_EQ(list.count(), 0);
        EXPECT_TRUE(list.history().empty());
        EXPECT_FALSE(log.entries().empty());
    }
}

// The reader's own text names only its source part ("Not enough data in
// io_imp, line 440"): the user is told which file it was reading.
TEST_F(Cadro_ImageIo, regression_a_reading_error_names_the_file) {
    auto im = make_image(64, 64, "Pressure");
    write_image(*im, dir / "a.imp", "", true);
    const std::string data = dir / "a_files/Pressure.gz";
    // Only the array is cut. The header stays whole, so reading gets as far as inflating and runs
    // out there.
    fs::resize_file(data, fs::file_size(data) / 2);
    // Stays empty if nothing is thrown, which then fails the comparison below.
    std::string what;
    try {
        read_image(list, dir / "a.imp", "", "", {}, true);
    } catch (const qor::GenericError &e) {
        what = e.what;
    }
    EXPECT_EQ(what, "Not enough data (" + (dir / "a.imp") + ")");
}

TEST_F(Cadro_ImageIo, unknown_extensions_throw_on_writing_and_for_masks) {
    auto im = make_image(4, 4, "P");
    qor::arrayStore<bool, 2> mask(4, 4);
    // The line numbers tell the three entry points apart: 41 for writing an image, 57 for writing
    // a mask and 52 for reading one. The last case has no extension at all.
    EXPECT_TRUE(throws<qor::FileError>([&] { write_image(*im, dir / "x.qqq", "", true); },
                                       "Plug2DIO", 41, "File error!"));
    EXPECT_TRUE(throws<qor::FileError>([&] { write_array(dir / "x.qqq", mask); }, "Plug2DIO", 57,
                                       "File error!"));
    EXPECT_TRUE(throws<qor::FileError>([&] { read_array(dir / "x", mask); }, "Plug2DIO", 52,
                                       "File error!"));
    // The refusal comes before anything is created, so not even an array folder is left behind.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(Cadro_ImageIo, masks_and_roi_files) {
    qor::arrayStore<bool, 2> mask(8, 4);
    // Clears indices 0, 5, 10 and so on up to 30, 7 of the 32. As 5 does not divide the width of
    // 8, the pattern shifts from row to row, and a mixed-up layout would not match.
    for (std::uint64_t k = 0; k < mask.count; ++k)
        mask.data[k] = k % 5 != 0;
    write_array(dir / "a_ROI.IMP", mask);
    qor::arrayStore<bool, 2> back;
    read_array(dir / "a_ROI.IMP", back);
    // Must be an ASSERT: std::equal with three iterators trusts that the second range is as long
    // as the first.
    ASSERT_EQ(back.count, mask.count);
    EXPECT_TRUE(std::equal(back.data, back.data + back.count, mask.data));

    auto im = make_image(8, 4, "Pressure");
    write_image(*im, dir / "a.imp", "", true);
    // The mask comes from its own file, separate from the image's header.
    qor::image* read = read_image_ROI(list, dir / "a.imp", dir / "a_ROI.IMP", "", "", {}, true);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(std::equal(read->roi().data, read->roi().data + mask.count, mask.data));
}

} // namespace
