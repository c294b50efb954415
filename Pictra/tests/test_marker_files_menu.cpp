// "Open &Markers...", "C&lose Markers" and "Save Markers &As..." on the active
// image's markers, in the headless program.
#include "view_fixture.h"

#include "pictra/marker_files_menu.h"
#include "pictra/resources.h"

#include "api/marker_files.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using pictra_test::make_image;
using pictra_test::view_fixture;
namespace fs = std::filesystem;

// Takes the current folder when constructed and goes back to it when destroyed, also when a test
// ends early.
struct cwd_guard {
    fs::path saved = fs::current_path();
    ~cwd_guard() { fs::current_path(saved); }
};

// The order of members matters. cwd is built before the constructor body changes the folder, so it
// saves the old one. Being declared after files, it is destroyed first, and the process has left
// the temporary folder before files goes.
struct MarkerFiles : view_fixture {
    varnok_test::temp_folder files;
    cwd_guard cwd;
    qor::image* im = nullptr;

    MarkerFiles() {
        fs::current_path(files.path());
        // Set for each test, because a test that opens an "inm" file leaves that extension behind.
        remembered_marker_extension() = "mrk";
        im = show(make_image(40, 30, "Pressure"));
        size_view(414, 414);
        doc->set_path_name(files / "wind_on.imp", false);
        // Cleared last, so that a later is_modified() tells only what the tested command did.
        doc->set_modified_flag(false);
        im->markers.add_xy(3.5, 4.0, true, 1);
        im->markers.add_xy(10.0, 20.25, false, 7);
    }
    // Returns copies, so a result stays usable after script->clear_shown().
    std::vector<ui::shown_record> shown(ui::shown_kind kind) {
        std::vector<ui::shown_record> out;
        for (const auto& r : script.shown())
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }
    // Gives a marker as text such as "3.500000 4.000000 on 1". std::to_string writes six decimals,
    // so comparisons of rows are exact only to that point.
    static std::vector<std::string> rows(const qor::markersArray& m) {
        std::vector<std::string> out;
        for (const marker& k : m.markers)
            out.push_back(std::to_string(k.x) + " " + std::to_string(k.y) + " " +
                          (k.active ? "on " : "off ") + std::to_string(k.id));
        return out;
    }
};

TEST_F(MarkerFiles, open_offers_the_three_types_and_remembers_the_extension) {
    // The answer is queued before the command that opens the dialog. A cancelled dialog is still
    // recorded and can be examined.
    script->file_cancel();
    command(pictra::ID_MARKERS_OPEN);
    auto dialogs = shown(ui::shown_kind::file);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].file_name, "*.mrk");
    std::vector<std::string> types;
    for (const auto& f : dialogs[0].filters)
        types.push_back(f.label);
    EXPECT_EQ(types, (std::vector<std::string>{
                         "Available Files (*.mrk;*.mpt;*.inm)", "Markers Files (*.mrk)",
                         "Markers v.2.52 Files (*.mpt)", "Markers v.2.00 Files (*.inm)"}));

    // "inm" rows count from the other edge of the image.
    std::ofstream(files / "a.inm") << "5 0 0 0 1\n6.5 29 0 0 0\n";
    // Painting first leaves no paint due, so the check below sees only what the command caused.
    view->paint();
    script->file({files / "a.inm"});
    command(pictra::ID_MARKERS_OPEN);
    // The image is 30 high, so y becomes 29 - row: 0 gives 29 and 29 gives 0. The file's markers
    // replace the two from the fixture and are numbered from 1.
    EXPECT_EQ(rows(im->markers), (std::vector<std::string>{"5.000000 29.000000 on 1",
                                                           "6.500000 0.000000 off 2"}));
    EXPECT_TRUE(view->paint_due());
    EXPECT_EQ(remembered_marker_extension(), "inm");

    // Without this the first dialog would be counted again and the size would be 2.
    script->clear_shown();
    script->file_cancel();
    command(pictra::ID_MARKERS_OPEN);
    dialogs = shown(ui::shown_kind::file);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].file_name, "*.inm");
    EXPECT_FALSE(doc->is_modified());
}

TEST_F(MarkerFiles, a_failing_read_says_file_error_and_updates_no_view) {
    // The text breaks off inside a closing tag, so the read can't finish.
    std::ofstream(files / "bad.mrk") << "<ObjectMarkers><NodesNumber>2</NodesNu";
    view->paint();
    script->file({files / "bad.mrk"});
    script->answer(ui::IDOK, "File Error!");
    command(pictra::ID_MARKERS_OPEN);
    EXPECT_FALSE(view->paint_due());
}

TEST_F(MarkerFiles, close_empties_the_markers_and_leaves_the_flag) {
    view->paint();
    command(pictra::ID_MARKERS_CLOSE);
    EXPECT_EQ(im->markers.size(), 0);
    EXPECT_FALSE(doc->is_modified());
    EXPECT_TRUE(view->paint_due());
}

TEST_F(MarkerFiles, save_proposes_the_document_name_and_reads_back_equal) {
    script->file({files / "m.mrk"});
    command(pictra::ID_MARKERS_SAVE_AS);
    const auto dialogs = shown(ui::shown_kind::file);
    ASSERT_EQ(dialogs.size(), 1u);
    // "wind_on.mrk": the name, and the extension as the dialog's only type.
    EXPECT_EQ(dialogs[0].file_name, "wind_on");
    ASSERT_EQ(dialogs[0].filters.size(), 1u);
    EXPECT_EQ(dialogs[0].filters[0].label, "Markers Files (*.mrk)");

    qor::markersArray back;
    // Reads the file directly, without the menu command, and passes the image height as the reader
    // needs it.
    read_markers_file(files / "m.mrk", back, im->ny);
    // Covers positions, the on/off state and the ids 1 and 7, which must not be renumbered.
    EXPECT_EQ(rows(back), rows(im->markers));
}

// The core library passes other extensions by without a word; the user hears of it.
TEST_F(MarkerFiles, an_unknown_extension_reads_and_writes_nothing_and_says_so) {
    const std::string txt = files / "a.txt";
    script->file({txt});
    command(pictra::ID_MARKERS_SAVE_AS);
    auto messages = shown(ui::shown_kind::message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Nothing was written to " + txt +
                                    "\nMarkers are written to mrk and mpt files only.");
    // The refusal must not leave an empty file behind either.
    EXPECT_FALSE(fs::exists(txt));

    // The same row is accepted from an "inm" file, so only the extension can be the reason for
    // refusing it.
    std::ofstream(txt) << "5 0 0 0 1\n";
    const std::vector<std::string> before = rows(im->markers);
    script->clear_shown();
    script->file({txt});
    view->paint();
    command(pictra::ID_MARKERS_OPEN);
    messages = shown(ui::shown_kind::message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Nothing was read from " + txt +
                                    "\nMarkers are read from mrk, mpt, inm and apm files only.");
    EXPECT_EQ(rows(im->markers), before);
    // A refused file doesn't change the remembered extension, whereas a successful open does.
    EXPECT_EQ(remembered_marker_extension(), "mrk");
    EXPECT_FALSE(view->paint_due());
}

} // namespace
