/*
 * Checks that an image written as an .imp header with gzip arrays in a folder beside it reads back
 * unchanged, and that names, references and sizes which cannot work are refused. The tests write
 * with write_imp_image or build a header by hand from the fixture, then read through
 * read_imp_image or, where the list matters, read_imp_file. Each test has its own temp_folder, so
 * none depends on files another left. Refusals are matched by exception type, source, number and
 * text, so renumbering an error in the library means changing the expectations here.
 */
#include "cadro/io_imp.h"
#include "imp_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/file_size_limit.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

using namespace imp_fixture;
using varnok_test::file_size_limit;
using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

// Looks at one level only, so a folder of arrays counts as a single name such as "a_files". The
// set makes the result independent of the order in which the file system lists entries.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

// Every file under the folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    // Folders are walked but not recorded. The keys are full paths, so two snapshots are equal
    // only if no file was added, removed, renamed or altered.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            out[e.path().string()] = read_file(e.path().string());
    return out;
}

// Compared line by line after without_date, so the indentation and the blank before Pressure are
// part of the format. The href leaves out the .gz that the array file carries on disk.
const std::vector<std::string> plain_header = {
    "<?xml version=\"1.0\"?>",
    "<!--date-->",
    "<ObjectImage>",
    "    <ISize>640</ISize>",
    "    <JSize>480</JSize>",
    "    <FunctionsNamesList> Pressure</FunctionsNamesList>",
    "    <Field id=\"Pressure\">",
    "        <Type>float</Type>",
    "        <Array xml:link=\"simple\" href=\"a_files/Pressure\"/>",
    "    </Field>",
    "</ObjectImage>",
};

TEST(Cadro_ImpImage, plain_image_writes_eleven_lines_and_one_array) {
    temp_folder dir;
    auto im = make_image(640, 480, "Pressure");
    write_imp_image(*im, dir / "a.imp");

    std::string text = read_file(dir / "a.imp");
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines_of(without_date(text)), plain_header);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.imp", "a_files"}));
    EXPECT_EQ(names_in(dir / "a_files"), std::set<std::string>{"Pressure.gz"});
    std::string raw = read_gz(dir / "a_files/Pressure.gz");
    // 640 x 480 floats of 4 bytes make 1228800 bytes. This must be an ASSERT: the memcmp calls
    // below read raw.size() bytes from the images too, and a longer array would run past their
    // end.
    ASSERT_EQ(raw.size(), 1228800u);
    EXPECT_EQ(0, std::memcmp(raw.data(), im->data().data, raw.size()));

    qor::image back;
    read_imp_image(back, dir / "a.imp");
    ASSERT_EQ(back.nx, 640);
    ASSERT_EQ(back.ny, 480);
    EXPECT_EQ(0, std::memcmp(back.data().data, im->data().data, raw.size()));
    EXPECT_EQ(back.data().name, "Pressure");
    // Three names are kept apart: the function's name on the data, the file's stem on the image
    // and the full path in info.
    EXPECT_EQ(back.name, "a");
    EXPECT_EQ(back.info.name, dir / "a.imp");
    EXPECT_EQ(back.info.mach, 0.0);
    // With no Bkgr field in the header no element is background, and the region of interest covers
    // the image.
    EXPECT_FALSE(back.bkgr()(10, 10));
    EXPECT_TRUE(back.roi()(10, 10));
}

TEST(Cadro_ImpImage, flow_lines_appear_with_mach) {
    temp_folder dir;
    auto im = make_image(8, 4, "Pressure");
    im->info.mach = 0.8;
    write_imp_image(*im, dir / "a.imp");
    auto lines = lines_of(read_file(dir / "a.imp"));
    // The eleven plain lines and five for the flow. The ASSERT guards the iterators below, which
    // reach up to line index 15.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 15),
              (std::vector<std::string>{"    <AmbientFlow>", "        <Mach>0.8</Mach>",
                                        "        <Alpha>0</Alpha>", "        <Beta>0</Beta>",
                                        "    </AmbientFlow>"}));
    qor::image back;
    read_imp_image(back, dir / "a.imp");
    EXPECT_DOUBLE_EQ(back.info.mach, 0.8);
}

TEST(Cadro_ImpImage, background_and_flow_round_trip) {
    temp_folder dir;
    auto im = make_image(12, 8, "Cp", -0.25f);
    im->bkgr()(3, 2) = true;
    // The last element, index 11 + 12 * 7 = 95 of 96, so a mask cut short or transposed would
    // show.
    im->bkgr()(11, 7) = true;
    // The Mach number stays 0 here: the angles alone must be enough for the flow to be stored.
    im->info.alpha = 2.5;
    im->info.beta = -1.125;
    write_imp_image(*im, dir / "run.imp");

    auto lines = lines_of(read_file(dir / "run.imp"));
    EXPECT_EQ(lines[5], "    <FunctionsNamesList> Cp Bkgr</FunctionsNamesList>");
    // The function's field takes line indexes 6 to 9, so the background's four lines are 10 to 13,
    // ahead of the flow.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 14),
              (std::vector<std::string>{
                  "    <Field id=\"Bkgr\">", "        <Type>bool</Type>",
                  "        <Array xml:link=\"simple\" href=\"run_files/Bkgr\"/>", "    </Field>"}));
    EXPECT_EQ(names_in(dir / "run_files"), (std::set<std::string>{"Bkgr.gz", "Cp.gz"}));

    qor::image back;
    read_imp_image(back, dir / "run.imp");
    EXPECT_EQ(0, std::memcmp(back.data().data, im->data().data, 12 * 8 * 4));
    EXPECT_EQ(0, std::memcmp(back.bkgr().data, im->bkgr().data, 12 * 8));
    EXPECT_DOUBLE_EQ(back.info.mach, 0.0);
    EXPECT_DOUBLE_EQ(back.info.alpha, 2.5);
    EXPECT_DOUBLE_EQ(back.info.beta, -1.125);
    EXPECT_EQ(back.name, "run");
}

TEST(Cadro_ImpImage, names_that_cannot_be_read_back_are_refused) {
    // Blanks and tabs would split a name in the blank-separated list, separators and dots would
    // change the array's path, and the last four stand for masks. Case does not matter for those:
    // "bkgr" is refused like "Bkgr".
    for (const char* name :
         {"", "wind on", "a\tb", "../x", "a/b", "a\\b", ".", "..", "Bkgr", "bkgr", "ROI", "Mask"}) {
        SCOPED_TRACE(name);
        temp_folder dir;
        auto im = make_image(4, 4, name);
        EXPECT_TRUE(throws<qor::FileError>([&] { write_imp_image(*im, dir / "a.imp"); }, "io_imp",
                                           177, "File error!"));
        // The name must be checked before anything is created, or an empty array folder or a
        // header would stay behind.
        EXPECT_TRUE(names_in(dir.path()).empty());
    }
}

TEST(Cadro_ImpImage, markup_characters_round_trip) {
    temp_folder dir;
    auto im = make_image(4, 4, "P&T");
    im->bkgr()(0, 0) = true;
    write_imp_image(*im, dir / "a&b.imp");
    std::string text = read_file(dir / "a&b.imp");
    // Only the header's text is escaped; the files on disk keep the plain "&". The reader
    // therefore has to undo the escape before it forms the array's path.
    EXPECT_NE(text.find("<Field id=\"P&amp;T\">"), std::string::npos);
    EXPECT_NE(text.find("href=\"a&amp;b_files/P&amp;T\""), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "a&b_files/P&T.gz"));
    qor::image back;
    read_imp_image(back, dir / "a&b.imp");
    EXPECT_EQ(back.data().name, "P&T");
    // The fixture's values grow by 1 along x and by 1000 along y, so element (3, 3) is 3 + 3000.
    EXPECT_EQ(back.data()(3, 3), 3003.0f);
    EXPECT_TRUE(back.bkgr()(0, 0));
}

TEST(Cadro_ImpImage, header_in_a_missing_folder) {
    temp_folder dir;
    auto im = make_image(4, 4, "P");
    EXPECT_TRUE(throws<qor::FileError>([&] { write_imp_image(*im, dir / "none/a.imp"); }, "io_imp",
                                       177, "File error!"));
    // The writer does not create the header's missing parent folder.
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(Cadro_ImpImage, failed_write_leaves_the_old_image_byte_for_byte) {
    temp_folder dir;
    auto old_image = make_image(640, 480, "Pressure");
    old_image->bkgr()(1, 1) = true;
    write_imp_image(*old_image, dir / "a.imp");
    auto before = snapshot(dir.path());
    // The header, Pressure.gz and Bkgr.gz.
    ASSERT_EQ(before.size(), 3u);

    // Differs from the old image in values and flow and sets no background, so replacing even one
    // file, or dropping the old Bkgr.gz early, would change the snapshot.
    auto new_image = make_image(640, 480, "Pressure", 0.5f);
    new_image->info.mach = 0.3;
    {
        // The limit lies far below the 1228800 bytes of values, so the failure comes while array
        // data is being written (505), not from the checks made beforehand (177).
        file_size_limit limit(64 * 1024);
        EXPECT_TRUE(throws<qor::FileError>([&] { write_imp_image(*new_image, dir / "a.imp"); },
                                           "io_imp", 505, "Not enough data"));
    }
    EXPECT_EQ(snapshot(dir.path()), before); // no temporaries left either

    qor::image back;
    read_imp_image(back, dir / "a.imp");
    EXPECT_EQ(back.data()(639, 479), old_image->data()(639, 479));
}

TEST(Cadro_ImpImage, read_function_appends_or_leaves_the_list) {
    temp_folder dir;
    auto im = make_image(8, 4, "Pressure");
    write_imp_image(*im, dir / "a.imp");
    qor::imagesList list;
    qor::image* read = read_imp_file(list, dir / "a.imp", {});
    ASSERT_EQ(list.count(), 1);
    // The returned pointer is the list's own element, not a separate copy.
    EXPECT_EQ(list.at(0), read);
    EXPECT_EQ(list.history().size(), 1u);

    // 31 floats are 124 bytes where 8 x 4 needs 128. The failed read must add neither an image nor
    // a history entry, so both counts below stay at 1.
    write_gz(dir / "a_files/Pressure.gz", float_bytes(8 * 4 - 1)); // one value short
    EXPECT_TRUE(throws<qor::FileError>([&] { read_imp_file(list, dir / "a.imp", {}); }, "io_imp",
                                       440, "Not enough data"));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.history().size(), 1u);
}

// Mended: the image was made and cleared from the header's size (1.5 GB for
// 16000 x 16000) before the array was found to hold a byte. Arrays too short
// for the size, and a header naming no values array whose zero image is far
// larger than the header could describe, are now refused before anything is
// allocated.
TEST(Cadro_ImpImage, sizes_the_files_cannot_fill_are_refused_before_allocating) {
    struct Case {
        const char* what;
        const char* function; // the field named as the function
        const char* array;    // written beside the header; "" for none
        bool compressed;
        int line;
        const char* text;
    };
    // Function P has a field, so its values array is checked. Q has none and would read as zeros,
    // which leaves the background as the only array to check, or nothing at all. An array may lie
    // raw under the href's name or compressed with .gz added, and each form has its own error.
    const Case cases[] = {
        {"raw values", "P", "h_files/P", false, 448, "File too small"},
        {"compressed values", "P", "h_files/P.gz", true, 440, "Not enough data"},
        {"raw background", "Q", "h_files/Bkgr", false, 481, "File too small"},
        {"compressed background", "Q", "h_files/Bkgr.gz", true, 473, "Not enough data"},
        {"no array at all", "Q", "", false, 54, "File error!"},
    };
    // ru_maxrss is the peak of the process and does not fall when memory is freed, so even a brief
    // allocation in the loop would show in the difference.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_folder dir;
        fs::create_directory(dir / "h_files");
        // The field is also present in the two P cases although no such file exists there; the
        // values array is refused first.
        const std::string bkgr = *c.array ? field("Bkgr", "h_files/Bkgr") : "";
        write_file(dir / "h.imp", header(sizes(16000, 16000) + "<FunctionsNamesList>" +
                                         c.function + "</FunctionsNamesList>" +
                                         field("P", "h_files/P") + bkgr));
        if (c.compressed)
            write_gz(dir / c.array, float_bytes(256));
        else if (*c.array)
            write_file(dir / c.array, "x");
        qor::image im;
        EXPECT_TRUE(throws<qor::FileError>([&] { read_imp_image(im, dir / "h.imp"); }, "io_imp",
                                           c.line, c.text));
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // The limit is 100 MB, while the float values alone would take about 1 GB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024); // kilobytes
}

TEST(Cadro_ImpImage, a_header_without_array_reads_as_zeros) {
    temp_folder dir;
    write_file(dir / "z.imp",
               header(sizes(8, 4) + "<FunctionsNamesList>wind on</FunctionsNamesList>" +
                      field("wind", "z_files/wind")));
    qor::image back;
    read_imp_image(back, dir / "z.imp"); // "on" has no field
    // The last name in the list is the function. It has no field, so the image is zeros, and the
    // unused "wind" field may name a file that does not exist.
    EXPECT_EQ(back.data().name, "on");
    EXPECT_EQ(back.nx, 8);
    EXPECT_EQ(back.data()(7, 3), 0.0f);
}

TEST(Cadro_ImpImage, refused_hrefs_open_nothing) {
    temp_folder dir;
    fs::create_directory(dir / "h");
    // The array exists and has the right size, so the error can only come from the reference
    // itself, absolute in one case and climbing out of the folder in the other.
    write_gz(dir / "x.gz", float_bytes(8 * 4)); // a valid array the href points at
    for (std::string href : {dir / "x", std::string("../x")}) {
        SCOPED_TRACE(href);
        write_file(
            dir / "h/a.imp",
            header(sizes(8, 4) + "<FunctionsNamesList>P</FunctionsNamesList>" + field("P", href)));
        qor::imagesList list;
        EXPECT_TRUE(throws<qor::FileError>([&] { read_imp_file(list, dir / "h/a.imp", {}); },
                                           "io_imp", 48, "File error!"));
        EXPECT_EQ(list.count(), 0);
    }
}

// A reference that stays inside lexically but passes through a link out of
// the folder is refused like "..": a linked folder and a linked array file.
// A link that stays inside is followed.
TEST(Cadro_ImpImage, regression_references_through_links_out_of_the_folder_are_refused) {
    temp_folder dir;
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "h/b_files");
    write_gz(dir / "out/P.gz", float_bytes(8 * 4));
    write_gz(dir / "h/b_files/Q.gz", float_bytes(8 * 4));
    fs::create_directory_symlink(dir / "out", dir / "h/a_files");
    fs::create_symlink(dir / "out/P.gz", dir / "h/b_files/P.gz");
    // A relative link target is resolved from the link's own folder, so R.gz leads to Q.gz beside
    // it in b_files.
    fs::create_symlink("Q.gz", dir / "h/b_files/R.gz");
    const struct {
        const char* href;
        bool refused;
    } cases[] = {{"a_files/P", true}, {"b_files/P", true}, {"b_files/R", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.href);
        // The header is rewritten for each case; only the href differs, so the outcome depends on
        // the link alone.
        write_file(dir / "h/a.imp", header(sizes(8, 4) + "<FunctionsNamesList>P</FunctionsNamesList>" +
                                           field("P", c.href)));
        qor::imagesList list;
        if (c.refused) {
            EXPECT_TRUE(throws<qor::FileError>([&] { read_imp_file(list, dir / "h/a.imp", {}); },
                                               "io_imp", 48, "File error!"));
            EXPECT_EQ(list.count(), 0);
        } else {
            EXPECT_NE(read_imp_file(list, dir / "h/a.imp", {}), nullptr);
        }
    }
}

} // namespace
