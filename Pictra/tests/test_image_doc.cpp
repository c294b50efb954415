// The image document in the running program (headless): the file commands over
// IMP files written through the format plug-in, the update rule and "&Fashion...".
#include "view_fixture.h"

#include "pictra/image_app.h"
#include "pictra/image_doc.h"
#include "pictra/resources.h"

#include "api/file_dialogs.h"
#include "api/path_utils.h"
#include "daxo/image_io.h"
#include "daxo/images.h"
#include "daxo/plugins.h"
#include "daxo/settings.h"
#include "ui/command.h"
#include "ui/common_dialogs.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using varnok_test::temp_folder;
using strings = std::vector<std::string>;

// A width x 2 IMP image "Pressure": values 0, 50, 100 ... along each row.
void write_imp(const std::string& path, int width = 3, const std::string& function = "Pressure") {
    // The expected indices in this file rest on these values: with the default width of 3 the
    // range is 0 to 100, and the display maps a row to 10, 73 and 137.
    qor::image im;
    im.recreate(width, 2);
    im.data().name = function;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x)
            im.data()(x, y) = float(50 * x);
    write_image(im, path, "", true);
}

// Reads the file back into a list of its own, so the program's list and its current image are not
// touched. The values are copied out before that list goes away. A file that cannot be read gives
// an empty vector, which no written image equals.
std::vector<float> values_of(const std::string& path) {
    qor::imagesList list(false);
    qor::image* im = read_image(list, path, "", "", qor::qorRect{}, true);
    if (!im)
        return {};
    const auto& d = im->data();
    return std::vector<float>(d.data, d.data + d.count);
}

// Uses data_const() because the non-const data() marks the values as possibly changed, which makes
// the image forget its known range.
std::vector<float> values_of(const qor::image& im) {
    const auto& d = im.data_const();
    return std::vector<float>(d.data, d.data + d.count);
}

// Starts the program once per test and drives it through the main window's commands, with the
// script answering its dialogs. Three folders keep things apart: `home` for settings, `files` for
// images, and `start` as the current folder before the first open.
struct document : testing::Test {
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    temp_folder home, files, start;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    // Declared after the folders, so it is destroyed before them and the process has left a
    // temporary folder by the time that folder is removed.
    varnok_test::current_folder_guard keep;
    varnok_test::ui_script script;
    qor::imagesList& list = qor::get_images();
    ImageApp app;
    ImageDoc* doc = nullptr;
    ui::window* frame = nullptr;

    document() {
        // The list outlives the fixture, so it must be empty before start-up for the program to
        // begin without an image.
        list.clear();
        fs::current_path(start.path());
        doc = pictra_test::run_headless(app, home.path() + "/");
        frame = ui::main_window();
        for (const char* f : {"a.imp", "b.imp", "c.imp"})
            write_imp(files / f);
    }
    ~document() override { list.clear(); }

    void command(int id) { frame->user_command(id); }
    void open(const strings& names) {
        strings paths;
        for (const auto& n : names)
            paths.push_back(files / n);
        // The answer is queued first, because the command opens the file dialog and returns only
        // when the dialog is done.
        script->file(paths);
        command(ui::ID_FILE_OPEN);
    }
    // Counts message boxes alone; file dialogs and other dialogs are recorded in the same list and
    // would spoil a plain size().
    int messages() const {
        int n = 0;
        for (const auto& r : ui::headless_script().shown())
            n += r.kind == ui::shown_kind::message;
        return n;
    }
};

TEST_F(document, open_appends_the_chosen_images_and_shows_the_last) {
    ASSERT_NE(doc, nullptr);
    open({"a.imp", "b.imp", "c.imp"});
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.current_index(), 2);
    EXPECT_EQ(doc->get_title(), "Pressure (c.imp)");
    EXPECT_EQ(doc->get_path_name(), files / "c.imp");
    // Opening enters the folder of the files; current_dir() ends in a slash.
    EXPECT_EQ(current_dir(), files.path() + "/");
    EXPECT_FALSE(doc->is_modified());
    ASSERT_NE(doc->display_bitmap, nullptr);
    // The third pixel holds 100, the top of the range, so it takes the last ROI colour.
    EXPECT_EQ(int(doc->find_bitmap_bits()[2]), 137);
    EXPECT_EQ(messages(), 0);

    // The next dialog offers the extension of the document's file.
    std::string offered;
    // The observer captures a local string, so it is removed again as soon as the dialog has been
    // shown.
    set_file_dialog_observer([&](const ui::file_dialog& d) { offered = d.initial_name; });
    script->file_cancel();
    command(ui::ID_FILE_OPEN);
    set_file_dialog_observer(nullptr);
    EXPECT_EQ(offered, "*.imp");
}

TEST_F(document, a_file_that_fails_to_read_shows_its_error_once_and_the_others_open) {
    // Replaces the good file of the fixture, so the failure falls in the middle and the file after
    // it must still open.
    varnok_test::write_file(files / "b.imp", "not an image header");
    varnok_test::log_capture log;
    open({"a.imp", "b.imp", "c.imp"});
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(doc->get_title(), "Pressure (c.imp)");
    ASSERT_EQ(messages(), 1);
    const ui::shown_record& shown = script.shown().back();
    // Takes the first logged text that contains " in:" and keeps the part before it, which is the
    // reader's own message. The box must show exactly that with the file name added.
    std::string raised;
    for (const auto& t : log.texts(2))
        if (t.find(" in:") != std::string::npos && raised.empty())
            raised = t.substr(0, t.find(" in:"));
    EXPECT_FALSE(raised.empty());
    EXPECT_EQ(shown.text, raised + " (" + (files / "b.imp") + ")"); // the reader's, with its file
}

// Opening enters the file's folder: a name relative to the folder the open
// started from must still find the file.
TEST_F(document, a_relative_path_opens_from_the_current_folder) {
    fs::create_directories(files / "sub");
    write_imp(files / "sub/d.imp", 4);
    fs::current_path(files.path());
    // The path is valid only from `files`, while opening moves into `files/sub`. Resolving it
    // after that move would look for sub/sub/d.imp.
    EXPECT_TRUE(doc->on_open_document("sub/d.imp"));
    EXPECT_EQ(list.count(), 1);
    // Compares the folders themselves and not their spelling, so a trailing slash or a symbolic
    // link in the temporary path does not matter.
    EXPECT_TRUE(fs::equivalent(current_dir(), files / "sub")) << current_dir();
    // The other files are 3 wide, so a width of 4 proves that d.imp was read.
    EXPECT_EQ(list.current()->nx, 4);
    EXPECT_EQ(messages(), 0);
}

TEST_F(document, opening_a_missing_file_says_so_and_keeps_the_active_image) {
    open({"a.imp", "b.imp"});
    list.select(0);
    // Selecting in the list does not tell the document; activate_image() makes its title, path and
    // bitmap follow.
    doc->activate_image();
    const std::string missing = files / "gone.imp";
    const std::string folder_gone = files / "nowhere/x.imp";
    const std::string unknown = files / "notes.txt";
    varnok_test::write_file(unknown, "text");
    // A missing file and a missing folder share one reason, while a file that exists but is no
    // image gets another. After each failure the first image must still be the active one.
    const struct {
        std::string path, why;
    } cases[] = {
        {missing, "The file does not exist."},
        {folder_gone, "The file does not exist."},
        {unknown, "No image could be read from it."},
    };
    for (const auto& c : cases) {
        script->answer(ui::IDOK, "Cannot open " + c.path + "\n" + c.why);
        EXPECT_FALSE(doc->on_open_document(c.path)) << c.path;
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(list.current_index(), 0);
        EXPECT_EQ(doc->get_title(), "Pressure (a.imp)");
    }
    // The recent-file list's way: the framework's open.
    script->answer(ui::IDOK, "Cannot open " + missing + "\nThe file does not exist.");
    // A failure is reported as a null document here, with the same message as the direct call.
    EXPECT_EQ(app.open_document_file(missing), nullptr);
    EXPECT_EQ(list.current_index(), 0);
}

TEST_F(document, new_asks_the_size_later_than_start_up) {
    EXPECT_TRUE(script.shown().empty()) << "the start-up document asks nothing";
    // Cancelling with an empty list must not leave an image behind.
    script->dialog("New Bitmap Features").cancel();
    command(ui::ID_FILE_NEW);
    EXPECT_EQ(list.count(), 0);

    open({"a.imp"});
    std::string width, height;
    script->dialog("New Bitmap Features")
        .then([&](ui::window& w) {
            // Reads the sizes the dialog offers before OK accepts them unchanged, so the new image
            // must be 512 by 512.
            width = static_cast<ui::dialog&>(w).get_item_text(1057);
            height = static_cast<ui::dialog&>(w).get_item_text(1058);
        })
        .ok();
    command(ui::ID_FILE_NEW);
    EXPECT_EQ(width, "512");
    EXPECT_EQ(height, "512");
    ASSERT_EQ(list.count(), 2);
    const qor::image& im = *list.current();
    EXPECT_EQ(list.current_index(), 1);
    EXPECT_EQ(im.name, "untitled");
    EXPECT_EQ(im.info.name, "untitled.imp");
    EXPECT_EQ(im.data_const().name, "Image");
    EXPECT_EQ(im.nx, 512);
    EXPECT_EQ(im.ny, 512);
    // The new image gets a path in the current folder, which opening a.imp moved to `files`.
    EXPECT_EQ(doc->get_path_name(), files / "untitled.imp");
    EXPECT_EQ(doc->get_title(), "Image (untitled.imp)");
    EXPECT_FALSE(doc->is_modified());
    ASSERT_FALSE(list.history().empty());
    // The list keeps a history, and creating an image must add a record of its own type; the cast
    // gives null for another type. The check above guards back() on an empty history.
    EXPECT_NE(dynamic_cast<const qor::imagesListCreated*>(list.history().back().get()), nullptr);

    script->dialog("New Bitmap Features").cancel();
    command(ui::ID_FILE_NEW);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(doc->get_title(), "Image (untitled.imp)") << "the title follows the image again";
}

TEST_F(document, close_removes_the_active_image) {
    open({"a.imp"});
    command(ui::ID_FILE_CLOSE);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(doc->get_title(), "Untitled");
    EXPECT_FALSE(doc->is_modified());

    open({"a.imp", "b.imp", "c.imp"});
    // The first row closes b.imp in the middle: index 1 stays and now means c.imp. The second
    // closes c.imp at the end, so the selection steps back to 0. Each row works on the list the
    // row before it left.
    const struct {
        int active, count, after;
        const char* title;
    } cases[] = {{1, 2, 1, "Pressure (c.imp)"}, {1, 1, 0, "Pressure (a.imp)"}};
    for (const auto& c : cases) {
        list.select(c.active);
        doc->activate_image();
        // Taken before the command, so that the close can be seen to add exactly one record.
        const size_t records = list.history().size();
        command(ui::ID_FILE_CLOSE);
        EXPECT_EQ(list.count(), c.count);
        EXPECT_EQ(list.current_index(), c.after);
        EXPECT_EQ(doc->get_title(), c.title);
        ASSERT_EQ(list.history().size(), records + 1);
        EXPECT_NE(dynamic_cast<const qor::imagesListAltered*>(list.history().back().get()),
                  nullptr);
        EXPECT_EQ(doc->display_info().header.width, 3);
    }
}

TEST_F(document, cancel_at_the_save_prompt_closes_nothing) {
    open({"a.imp", "b.imp"});
    doc->set_modified_flag(true);
    script->answer(ui::IDCANCEL, "Save changes to " + (files / "b.imp") + "?");
    command(ui::ID_FILE_CLOSE);
    EXPECT_EQ(list.count(), 2);
    // The flag must survive Cancel, since the second close below relies on it to prompt again.
    EXPECT_TRUE(doc->is_modified());

    // No: closes without saving.
    script->answer(ui::IDNO, "Save changes to " + (files / "b.imp") + "?");
    command(ui::ID_FILE_CLOSE);
    EXPECT_EQ(list.count(), 1);
}

TEST_F(document, save_and_save_as_write_files_that_read_back_equal) {
    open({"a.imp"});
    qor::image& im = *list.current();
    // One value is changed so that the file on disk differs from the image until Save writes it.
    im.data()(1, 1) = 7.5f;
    doc->set_modified_flag(true);
    command(ui::ID_FILE_SAVE);
    EXPECT_EQ(values_of(files / "a.imp"), values_of(im));
    EXPECT_TRUE(doc->is_modified()) << "Save leaves the flag";

    const std::string copy = files / "copy.imp";
    script->file({copy});
    // Unlike Save, a successful Save As clears the flag, and it moves the document, the image's
    // file name and the head of the recent files to the new path.
    command(ui::ID_FILE_SAVE_AS);
    EXPECT_EQ(values_of(copy), values_of(im));
    EXPECT_EQ(doc->get_path_name(), copy);
    EXPECT_EQ(im.info.name, copy);
    EXPECT_EQ(app.recent_files().front(), copy);
    EXPECT_FALSE(doc->is_modified());
    EXPECT_EQ(doc->get_title(), "Pressure (copy.imp)");

    // The framework's save, before closing or exiting.
    const std::string exit_copy = files / "exit.imp";
    doc->set_modified_flag(true);
    // This is the way taken by the save prompt: it also writes, moves the path and clears the
    // flag, but shows no file dialog.
    EXPECT_TRUE(doc->on_save_document(exit_copy));
    EXPECT_EQ(values_of(exit_copy), values_of(im));
    EXPECT_EQ(doc->get_path_name(), exit_copy);
    EXPECT_FALSE(doc->is_modified());
}

TEST_F(document, a_failing_write_shows_the_error_and_keeps_the_path) {
    open({"a.imp"});
    doc->set_modified_flag(true);
    // The folder does not exist, so the file cannot be created.
    const std::string nowhere = files / "nowhere/x.imp";
    varnok_test::log_capture log;
    script->file({nowhere});
    // The message names the file it could not write.
    script->answer(ui::IDOK, "File error! (" + nowhere + ")");
    command(ui::ID_FILE_SAVE_AS);
    EXPECT_EQ(doc->get_path_name(), files / "a.imp");
    EXPECT_EQ(list.current()->info.name, files / "a.imp");
    // The flag has to stay set after a failed write, or closing would drop the changes without a
    // prompt.
    EXPECT_TRUE(doc->is_modified());

    script->answer(ui::IDOK, "File error! (" + nowhere + ")");
    EXPECT_FALSE(doc->on_save_document(nowhere));
    EXPECT_EQ(doc->get_path_name(), files / "a.imp");
}

TEST_F(document, save_without_a_document_path_asks_for_one) {
    open({"a.imp"});
    list.current()->info.name.clear(); // as a reader that keeps no file name leaves it
    // The document takes its path from the active image, so clearing the image's name reaches the
    // document only through this call. The title then shows the function name alone.
    doc->update_title();
    ASSERT_EQ(doc->get_path_name(), "");
    EXPECT_EQ(doc->get_title(), "Pressure");
    const std::string named = files / "named.imp";
    script->file({named});
    // With an empty path Save has no target and must go through the Save As dialog, which uses the
    // answer queued above.
    command(ui::ID_FILE_SAVE);
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown().back().name, "Save As");
    EXPECT_EQ(values_of(named), values_of(*list.current()));
    EXPECT_EQ(doc->get_path_name(), named);
}

TEST_F(document, commands_on_images_are_enabled_exactly_when_the_list_holds_one) {
    // The same ids are asked before and after one image is opened, so both directions are covered.
    // Open and New are checked apart because they must work without an image.
    const int ids[] = {ui::ID_FILE_CLOSE,     ui::ID_FILE_SAVE,       ui::ID_FILE_SAVE_AS,
                       pictra::ID_SET_IMAGE,  pictra::ID_ROI_OPEN,    pictra::ID_ROI_SAVE_AS,
                       pictra::ID_FASHION,    pictra::ID_PYTHON};
    for (int id : ids)
        EXPECT_FALSE(ui::query_command_state(*frame, id).enabled()) << id;
    open({"a.imp"});
    for (int id : ids)
        EXPECT_TRUE(ui::query_command_state(*frame, id).enabled()) << id;
    EXPECT_TRUE(ui::query_command_state(*frame, ui::ID_FILE_OPEN).enabled());
    EXPECT_TRUE(ui::query_command_state(*frame, ui::ID_FILE_NEW).enabled());
}

TEST_F(document, fashion_with_reversed_limits_warns_and_uses_them) {
    open({"a.imp"}); // values 0, 50, 100
    // Controls 1053 and 1055 take the lower and the upper limit, so this asks for 5 to 1.
    script->dialog("Fashion").set(1053, "5").set(1055, "1").ok();
    script->answer(ui::IDOK, "min Paint  >  max Paint");
    command(pictra::ID_FASHION);
    EXPECT_EQ(doc->display_min, 5.0);
    EXPECT_EQ(doc->display_max, 1.0);
    // The list keeps the range too, and it must hold the same reversed pair as the document.
    EXPECT_EQ(list.current_range(), (qor::value_range{5.0, 1.0}));
    EXPECT_TRUE(doc->is_modified());
    const std::uint8_t* bits = doc->find_bitmap_bits();
    // The reversed range is -4 wide and is replaced by 1e-5, which turns the mapping into a step
    // at 5: 0 lies below it and takes 10, 50 lies above it and takes 137.
    EXPECT_EQ(int(bits[0]), 10);
    EXPECT_EQ(int(bits[1]), 137);
    EXPECT_EQ(qor::reg_get_string("Palette", "Lut", "none"), "rainbow.lut");
}

TEST_F(document, fashion_with_the_same_limits_only_refreshes_the_colours) {
    open({"a.imp"});
    // The button opens the colour dialog, which takes the black queued next.
    script->dialog("Fashion").click(1051).ok();
    script->color(ui::rgb(0, 0, 0));
    command(pictra::ID_FASHION);
    EXPECT_EQ(doc->display_min, 0.0);
    EXPECT_EQ(doc->display_max, 100.0);
    // New colours alone do not alter the image, so the flag stays clear, in contrast to new
    // limits.
    EXPECT_FALSE(doc->is_modified());
    const ui::bitmap_info info = doc->display_info();
    // Entry 138 is the background colour inside the ROI and takes black itself; 203, the one
    // outside, takes its pale form, 170 of 255 in each channel.
    EXPECT_EQ(info.colors[138], (ui::rgb_quad{0, 0, 0, 0}));
    EXPECT_EQ(info.colors[203], (ui::rgb_quad{170, 170, 170, 0}));
    EXPECT_EQ(qor::reg_get_string("Palette", "Lut", "none"), "rainbow.lut");
    // A fresh palette that loads the settings shows that the colour was stored and not just kept
    // in the document.
    image_palette stored;
    stored.load_settings();
    EXPECT_EQ(stored.colors[138], (ui::rgb_quad{0, 0, 0, 0}));
}

TEST_F(document, a_palette_chosen_before_cancel_stays_for_the_next_rebuild) {
    open({"a.imp"});
    script->dialog("Fashion").click(1050).cancel();
    script->file({std::string(VARNOK_TEST_DATA) + "/grey2.lut"});
    command(pictra::ID_FASHION);
    // The chosen file goes straight into the document's palette, and Cancel does not undo it. The
    // bitmap has its own copy of the colours, so the display keeps the old ones until it is
    // rebuilt.
    EXPECT_EQ(doc->paint_palette.colors[10], (ui::rgb_quad{0, 0, 0, 0}));
    EXPECT_EQ(doc->display_info().colors[10], (ui::rgb_quad{255, 31, 254, 0})) << "not yet shown";
    EXPECT_EQ(doc->display_min, 0.0);
    EXPECT_EQ(doc->display_max, 100.0);
    EXPECT_EQ(qor::reg_get_string("Palette", "Lut", "none"), "none") << "nothing stored";
    // Rebuilds the bitmap, which copies the palette into its colour table.
    doc->activate_image();
    EXPECT_EQ(doc->display_info().colors[10], (ui::rgb_quad{0, 0, 0, 0}));
}

} // namespace

namespace {

// Opening a camera image: the reader finds the range in its own pass, and
// neither the list nor the display bitmap looks for it again, so the pixels
// are passed over twice before the first paint (reader, bitmap).
TEST_F(document, opening_finds_the_range_only_in_the_reader) {
    const int n = 2048;
    qor::image written;
    written.recreate(n, n);
    written.data().name = "Pressure";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Values run from -511.75 at (0, 2047) to 511.75 at (2047, 0). As 2047 is 23 * 89, the
            // rule below marks both of these corners as background.
            written.data()(x, y) = float(x - y) * 0.25f;
            written.bkgr()(x, y) = (x * 31 + y * 17) % 23 == 0;
        }
    const std::string path = files / "big.spe";
    write_image(written, path, "", true);

    ASSERT_TRUE(doc->on_open_document(path));
    const qor::image* shown = list.current();
    ASSERT_NE(shown, nullptr);
    // The counter belongs to the image, so 0 shows that neither the list nor the document scanned
    // it after reading.
    EXPECT_EQ(shown->range_scans, 0u);
    EXPECT_TRUE(shown->has_known_range());

    qor::image scanned(*shown);
    // Asking for writable data drops the known range of the copy, so min_max() has to scan, once.
    // That gives an independent range to compare with the one from the reader.
    scanned.data(); // may change: found anew
    double min = 0, max = 0;
    scanned.min_max(min, max);
    EXPECT_EQ(scanned.range_scans, 1u);
    EXPECT_EQ(doc->display_min, min);
    EXPECT_EQ(doc->display_max, max);
    EXPECT_EQ(list.current_range(), (qor::value_range{min, max}));
}

} // namespace
