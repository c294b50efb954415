/*
 * Checks the region-of-interest mask stored as its own .imp file with one ROI array. Masks go out
 * through write_roi_file and come back through read_roi_file, which takes the size from the file
 * when the mask is empty and otherwise demands the same sides. A missing file is no error, while a
 * bad size, reference or header is.
 */
#include "cadro/io_imp.h"
#include "imp_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using namespace imp_fixture;
using varnok_test::current_folder_guard;
using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

using bools = qor::arrayStore<bool, 2>;

// Every third element in storage order is set. At width 8, row 1 starts at k = 8, which is clear,
// and its first set element is k = 9, so neighbouring rows differ and a shifted row is noticed.
bools pattern(int nx, int ny) {
    bools m(nx, ny);
    for (std::uint64_t k = 0; k < m.count; ++k)
        m.data[k] = k % 3 == 0;
    return m;
}

// The sides are compared first, so std::equal cannot run past the end of b.
bool same(const bools& a, const bools& b) {
    return a.size[0] == b.size[0] && a.size[1] == b.size[1] &&
           std::equal(a.data, a.data + a.count, b.data);
}

TEST(Cadro_ImpRoi, header_form) {
    temp_folder dir;
    write_roi_file(pattern(6, 4), dir / "r_ROI.imp");
    // Unlike in an image's header, the date comment shares its line with ObjectImage, and ROI has
    // a blank on both sides.
    EXPECT_EQ(lines_of(without_date(read_file(dir / "r_ROI.imp"))),
              (std::vector<std::string>{
                  "<?xml version=\"1.0\"?>",
                  "<!--date--><ObjectImage>",
                  "    <ISize>6</ISize>",
                  "    <JSize>4</JSize>",
                  "    <FunctionsNamesList> ROI </FunctionsNamesList>",
                  "    <Field id=\"ROI\">",
                  "        <Type>bool</Type>",
                  "        <Array xml:link=\"simple\" href=\"r_ROI_files/ROI\"/>",
                  "    </Field>",
                  "</ObjectImage>",
              }));
    // One byte per element: 6 * 4 = 24.
    EXPECT_EQ(read_gz(dir / "r_ROI_files/ROI.gz").size(), 24u);
}

TEST(Cadro_ImpRoi, reads_back_wherever_the_process_stands) {
    temp_folder dir, elsewhere;
    // Declared after the folders and so destroyed before them.
    current_folder_guard keep;
    fs::current_path(elsewhere.path());
    bools written = pattern(8, 4);
    write_roi_file(written, dir / "r.imp");
    EXPECT_TRUE(fs::exists(dir / "r_files/ROI.gz"));
    // The array folder must be placed beside the header, not in the current folder.
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));

    // The bare name has no folder part, so the array is looked up from the current folder.
    fs::current_path(dir.path()); // and from a relative path
    bools back;
    read_roi_file(back, "r.imp");
    EXPECT_TRUE(same(back, written));
    fs::current_path("/");
    bools again(8, 4);
    read_roi_file(again, dir / "r.imp");
    EXPECT_TRUE(same(again, written));
}

TEST(Cadro_ImpRoi, missing_file_leaves_the_mask) {
    temp_folder dir;
    bools mask = pattern(4, 4);
    bools before = pattern(4, 4);
    EXPECT_NO_THROW(read_roi_file(mask, dir / "none.imp"));
    // Leaving the mask alone lets a caller read an optional file over a mask it has already set.
    EXPECT_TRUE(same(mask, before));
}

TEST(Cadro_ImpRoi, size_checks) {
    temp_folder dir;
    write_roi_file(pattern(8, 4), dir / "r.imp");
    // 4 x 8 has the same 32 elements as 8 x 4, so a check on the count alone would let it through.
    bools other(4, 8);
    EXPECT_TRUE(throws<qor::FileError>([&] { read_roi_file(other, dir / "r.imp"); }, "io_imp", 311,
                                       "File error!"));
    // A zero side, one above the limit and a missing one. 16000 is still accepted as a side, as
    // the next case gets as far as the array.
    for (const char* size : {"<ISize>0</ISize><JSize>4</JSize>",
                             "<ISize>8</ISize><JSize>16001</JSize>", "<ISize>8</ISize>"}) {
        SCOPED_TRACE(size);
        write_file(dir / "s.imp", header(std::string(size) + field("ROI", "s_files/ROI")));
        bools mask;
        EXPECT_TRUE(throws<qor::FileError>([&] { read_roi_file(mask, dir / "s.imp"); }, "io_imp",
                                           54, "File error!"));
    }
    // Mended: 16000 x 16000 over a one-byte array made the mask first; now refused
    // before, and the empty mask stays empty.
    write_file(dir / "h.imp", header(sizes(16000, 16000) + field("ROI", "h_files/ROI")));
    fs::create_directory(dir / "h_files");
    write_file(dir / "h_files/ROI", "x");
    bools mask;
    // The same error as for an image's raw background that is too short.
    EXPECT_TRUE(throws<qor::FileError>([&] { read_roi_file(mask, dir / "h.imp"); }, "io_imp", 481,
                                       "File too small"));
    EXPECT_TRUE(mask.empty());
    // The same size naming no array would be a full ROI the header cannot describe.
    write_file(dir / "n.imp", header(sizes(16000, 16000)));
    EXPECT_TRUE(throws<qor::FileError>([&] { read_roi_file(mask, dir / "n.imp"); }, "io_imp", 54,
                                       "File error!"));
    EXPECT_TRUE(mask.empty());
}

TEST(Cadro_ImpRoi, href_outside_the_folder_is_refused) {
    temp_folder dir;
    fs::create_directory(dir / "h");
    // 32 bytes are just what 8 x 4 needs, so only the reference can be at fault. The error is 311
    // here, where an image gives 48.
    write_gz(dir / "ROI.gz", std::string(32, '\1'));
    write_file(dir / "h/r.imp", header(sizes(8, 4) + field("ROI", "../ROI")));
    bools mask;
    EXPECT_TRUE(throws<qor::FileError>([&] { read_roi_file(mask, dir / "h/r.imp"); }, "io_imp", 311,
                                       "File error!"));
}

TEST(Cadro_ImpRoi, broken_header_passes_the_loaders_error) {
    temp_folder dir;
    // The element is never closed, so the error comes from ioDOM and must pass through with its
    // own source and number.
    write_file(dir / "r.imp", "<ObjectImage>");
    bools mask;
    EXPECT_TRUE(throws<qor::FileError>([&] { read_roi_file(mask, dir / "r.imp"); }, "ioDOM", 189,
                                       "File error!"));
}

} // namespace
