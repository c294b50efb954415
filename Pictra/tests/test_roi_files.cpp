// "Open ROI..." and "Save ROI As...": the active image's ROI in IMP files, through
// the format plug-in, in the headless program.
#include "view_fixture.h"

#include "pictra/resources.h"

#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "varnok_test/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using pictra_test::make_image;
using pictra_test::view_fixture;
namespace fs = std::filesystem;

// The Yes and the No case below both script their answer with this exact text, line breaks
// included, so a new wording in the program has to be copied here.
const std::string question = "You can use only IMP file.\n\nWould you like to try again?";

// The process's current folder, given back at the end.
struct cwd_guard {
    // Read when the guard is constructed, so the guard has to exist before its owner changes the
    // folder.
    fs::path saved = fs::current_path();
    ~cwd_guard() { fs::current_path(saved); }
};

struct RoiFiles : view_fixture {
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    // Members are destroyed in reverse order, so cwd, declared after files, leaves the temporary
    // folder before files itself is destroyed.
    varnok_test::temp_folder files;
    cwd_guard cwd;
    qor::image* im = nullptr;

    RoiFiles() {
        fs::current_path(files.path());
        im = show(make_image(40, 30, "Pressure"));
        size_view(414, 414);
        // The name proposed for the ROI file derives from this one: wind_on.imp gives
        // wind_on_ROI.imp.
        doc->set_path_name(files / "wind_on.imp", false);
        doc->set_modified_flag(false);
        set_pattern(*im);
    }
    // A diagonal band and a corner in the ROI.
    static void set_pattern(qor::image& image) {
        // On the 40 x 30 image the band takes x 0..2 of row 0, and the corner takes x 0..3 on rows
        // 26..29. The band alone is symmetric in x and y; the corner breaks that, so a mask read
        // back transposed would differ.
        for (int y = 0; y < image.ny; ++y)
            for (int x = 0; x < image.nx; ++x)
                image.roi()(x, y) = std::abs(x - y) < 3 || (x < 4 && y > 25);
    }
    static bool same_roi(const qor::image& a, const qor::image& b) {
        // The sizes go first because the loops index both masks with the bounds of a.
        if (a.nx != b.nx || a.ny != b.ny)
            return false;
        for (int y = 0; y < a.ny; ++y)
            for (int x = 0; x < a.nx; ++x)
                if (a.roi_mask()(x, y) != b.roi_mask()(x, y))
                    return false;
        return true;
    }
    std::vector<ui::shown_record> file_dialogs() {
        std::vector<ui::shown_record> out;
        for (const auto& r : script.shown())
            if (r.kind == ui::shown_kind::file)
                out.push_back(r);
        return out;
    }
};

TEST_F(RoiFiles, saved_and_opened_under_the_proposed_name_and_in_capitals) {
    // Copied before any command runs, as the reference for both files read back below.
    const qor::image saved(*im);
    script->file({files / "wind_on_ROI.imp"});
    command(pictra::ID_ROI_SAVE_AS);
    ASSERT_EQ(file_dialogs().size(), 1u);
    EXPECT_EQ(file_dialogs()[0].file_name, "wind_on_ROI.imp");
    EXPECT_EQ(file_dialogs()[0].name, "Save As");
    EXPECT_TRUE(fs::exists(files / "wind_on_ROI.imp"));
    EXPECT_FALSE(doc->is_modified());
    // The first save ran with the flag clear; this one runs with it set, so both values are seen
    // to survive a save.
    doc->set_modified_flag(true);
    script->file({files / "CAPS.IMP"});
    command(pictra::ID_ROI_SAVE_AS);
    EXPECT_TRUE(doc->is_modified()); // saving leaves the flag as it was

    struct open_case {
        const char* what;
        std::string file;
    };
    const open_case cases[] = {
        {"the proposed name", files / "wind_on_ROI.imp"},
        {"IMP in capitals", files / "CAPS.IMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script->clear_shown();
        // A full ROI differs from the pattern, so an open that read nothing would fail the
        // comparison below.
        im->fill_roi(true);
        doc->set_modified_flag(false);
        // Painting beforehand means that a paint due after the command was asked for by the
        // command.
        view->paint();
        script->file({c.file});
        command(pictra::ID_ROI_OPEN);
        ASSERT_EQ(file_dialogs().size(), 1u);
        EXPECT_EQ(file_dialogs()[0].file_name, "wind_on_ROI.imp");
        EXPECT_TRUE(same_roi(*im, saved));
        EXPECT_TRUE(doc->is_modified());
        EXPECT_TRUE(view->paint_due());
    }
    // The display shows the ROI read.
    const std::uint8_t* bits = doc->find_bitmap_bits();
    EXPECT_NE(bits[0], bits[10]); // (0, 0) inside, (10, 0) outside
}

TEST_F(RoiFiles, another_extension_asks_to_try_again) {
    std::ofstream(files / "a.tif") << "not an IMP file";
    const qor::image before(*im);

    // Yes: the dialog comes again with the name chosen.
    script->file({files / "a.tif"});
    // The steps are used in turn: a.tif is chosen, Yes brings the second dialog, and the cancel
    // ends that one, so the command returns with nothing read.
    script->answer(ui::IDYES, question);
    script->file_cancel();
    command(pictra::ID_ROI_OPEN);
    const auto dialogs = file_dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].file_name, "a.tif");
    EXPECT_EQ(fs::path(dialogs[1].folder), fs::path(files.path()));
    EXPECT_TRUE(same_roi(*im, before));
    EXPECT_FALSE(doc->is_modified());

    // No: nothing changes.
    script->clear_shown();
    script->file({files / "a.tif"});
    script->answer(ui::IDNO, question);
    command(pictra::ID_ROI_OPEN);
    // Answering No ends the command after the one dialog; with Yes there were two.
    EXPECT_EQ(file_dialogs().size(), 1u);
    EXPECT_TRUE(same_roi(*im, before));
    EXPECT_FALSE(doc->is_modified());
}

TEST_F(RoiFiles, a_failing_read_shows_the_error_and_refreshes_all_the_same) {
    // A ROI of another size.
    qor::image other;
    // 20 x 20 pixels cannot fill the 40 x 30 ROI of the open image.
    other.recreate(20, 20);
    write_array(files / "small.imp", other.roi());
    script->file({files / "small.imp"});
    script->answer(ui::IDOK, "File error! (" + (files / "small.imp") + ")"); // names the file
    view->paint();
    command(pictra::ID_ROI_OPEN);
    // The fixture cleared the flag and the view was painted just before, so both results come from
    // the failing open.
    EXPECT_TRUE(doc->is_modified());
    EXPECT_TRUE(view->paint_due());
}

TEST_F(RoiFiles, save_takes_any_extension_and_shows_a_failing_write) {
    // No question: the extension goes to the format plug-ins, which write no TIF array.
    script->file({files / "r.tif"});
    script->answer(ui::IDOK, "File error!");
    command(pictra::ID_ROI_SAVE_AS);
    // Unlike opening, a refused extension here does not bring the dialog back.
    EXPECT_EQ(file_dialogs().size(), 1u);
    EXPECT_FALSE(fs::exists(files / "r.tif"));
    EXPECT_FALSE(doc->is_modified());
}

TEST_F(RoiFiles, a_roi_saved_in_another_folder_opens_from_a_third) {
    const fs::path a = files / "A", b = files / "B", c = files / "C";
    for (const auto& d : {a, b, c})
        fs::create_directories(d);
    const qor::image saved(*im);

    // The current folder is B while the file goes to A, so a mask file written relative to the
    // current folder would end up in B.
    fs::current_path(b);
    script->file({(a / "r.imp").string()});
    command(pictra::ID_ROI_SAVE_AS);

    // The mask file lies beside the header, whatever folder is current.
    fs::current_path(c);
    // Read without the program's command first, which checks the saved files apart from "Open
    // ROI...".
    qor::image direct;
    direct.recreate(40, 30);
    read_array((a / "r.imp").string(), direct.roi());
    EXPECT_TRUE(same_roi(direct, saved));

    // Emptied so that only a successful read can bring the pattern back.
    im->fill_roi(false);
    fs::current_path(c);
    script->file({(a / "r.imp").string()});
    command(pictra::ID_ROI_OPEN);
    EXPECT_TRUE(same_roi(*im, saved));
}

} // namespace
