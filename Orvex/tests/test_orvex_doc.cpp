// The document's file commands over the field format plug-ins, headless.
#include "orvex_fixture.h"

#include "orvex/resources.h"

#include "api/field_selection.h"
#include "api/path_utils.h"
#include "ui/command.h"
#include "varnok_test/log_capture.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>

namespace {

namespace fs = std::filesystem;
using orvex_test::values_of;

// Runs the document in the fixture's application and drives it as a user does: a test queues
// answers in script, sends a command through frame(), then reads the blocks, path, view and flags
// of doc. Answers must be queued before the command, because the dialogs open and close inside
// user_command.
struct Orvex_Doc : orvex_test::app_fixture {
    // The one-block grid "one.xyz" opened from the command line's road.
    void open_one() {
        // ASSERT_TRUE returns from the function it stands in, here open_one itself, which is why
        // this helper gives back void.
        ASSERT_TRUE(doc->on_open_document(grid("one.xyz", {0})));
        // The open is called on the document directly and not through the Open command, so the
        // test sets the path itself; later saves and title checks start from it.
        doc->set_path_name(home / "one.xyz", true);
    }
    std::vector<double> all_values() { return orvex_test::master_values(doc->master); }
};

// Three files give four blocks, since b.xyz holds two. The test follows them through Open, a
// change on disk and a Refresh.
TEST_F(Orvex_Doc, open_reads_every_chosen_file_and_refresh_reads_them_again) {
    const std::string a = grid("a.xyz", {0}), b = grid("b.xyz", {10, 20}), c = grid("c.xyz", {30});
    script->file({a, b, c});
    frame().user_command(ui::ID_FILE_OPEN);
    ASSERT_EQ(doc->master.blocks_number(), 4);
    // Block k starts with 10 * k just when the files are read in the order chosen: a gives block
    // 0, b gives blocks 1 and 2 (10 and 20), c gives block 3 (30).
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(values_of(doc->master, k).front(), 10.0 * k) << k;
    // The path and the recent list take the first file alone, though the blocks come from three;
    // last_files keeps the whole choice, in order, for Refresh.
    EXPECT_EQ(doc->get_path_name(), a);
    EXPECT_TRUE(doc->is_modified());
    EXPECT_EQ(doc->last_files, (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(app.recent_files().front(), a);
    EXPECT_EQ(app.recent_files().size(), 1u);

    // The files change on disk; the families of the blocks stay with them.
    orvex_test::write_grid(b, {11, 21});
    // One family goes to a block of the rewritten b.xyz and one to the block of the unchanged
    // c.xyz, so both kinds must keep theirs.
    doc->master.set_block_family(1, "wing");
    doc->master.set_block_family(3, "tail");
    // Cleared so that the modified flag found after the Refresh must have been set by it.
    doc->set_modified_flag(false);
    frame().user_command(orvex::ID_FILE_REFRESH);
    ASSERT_EQ(doc->master.blocks_number(), 4);
    // 11 and 21 are the new starts on disk; 10 and 20 here would mean the old blocks were kept.
    EXPECT_EQ(values_of(doc->master, 1).front(), 11);
    EXPECT_EQ(values_of(doc->master, 2).front(), 21);
    EXPECT_EQ(doc->master.block_family(1), "wing");
    EXPECT_EQ(doc->master.block_family(3), "tail");
    EXPECT_TRUE(doc->is_modified());
    EXPECT_EQ(doc->last_files, (std::vector<std::string>{a, b, c}));
}

TEST_F(Orvex_Doc, open_fits_and_resets_the_camera_append_keeps_it) {
    // The third argument is the z of the whole grid, so the block is a flat sheet at z = 4.
    script->file({grid("high.xyz", {0}, 4.0)});
    frame().user_command(ui::ID_FILE_OPEN);
    ASSERT_EQ(doc->master.blocks_number(), 1);
    // The 3 x 2 block spans (0, 0, 4) - (2, 1, 4): half size 1.
    EXPECT_EQ(doc->view.model_radius, 1);
    // A half size of 1 fills a half angle of 15 degrees at the distance 1 / tan(15) = 3.732. The
    // sheet at z = 4 has to come to -3.732, so the shift is -4 - 3.732 = -7.732.
    const double home_z = -4 - 1 / std::tan(15 * std::numbers::pi / 180);
    EXPECT_NEAR(doc->view.first_translate.z, home_z, 1e-12);
    EXPECT_NEAR(doc->view.matrix[14], home_z, 1e-12);
    // Elements 12 to 14 of the matrix are the shift; x runs from 0 to 2, so its middle is centred
    // by -1.
    EXPECT_EQ(doc->view.matrix[12], -1);
    EXPECT_EQ(doc->view.xy_scale, 1);

    // Neither 42 nor 0.5 is what the fit gave, so they are still there after the Append just when
    // it leaves the camera alone.
    doc->view.matrix[12] = 42;
    doc->view.xy_scale = 0.5;
    // Marked before the Append, to show that growing the selection field for a second block keeps
    // the flags of the first.
    qor::select_node(doc->master, 0, 2);
    script->file({grid("far.xyz", {5}, 40.0)});
    frame().user_command(orvex::ID_FILE_APPEND);
    ASSERT_EQ(doc->master.blocks_number(), 2);
    EXPECT_EQ(doc->view.matrix[12], 42);
    EXPECT_EQ(doc->view.xy_scale, 0.5);
    // The new sheet lies at z = 40, far from the first at 4, so a new fit would have changed the
    // radius.
    EXPECT_EQ(doc->view.model_radius, 1);
    EXPECT_TRUE(doc->is_modified());

    // Normals and selection for the new block; the old flags stay.
    EXPECT_GE(doc->master.field_index("$_N"), 0);
    ASSERT_GE(doc->master.field_index("$_selection"), 0);
    EXPECT_TRUE(qor::is_node_selected(doc->master, 0, 2));
    EXPECT_EQ(qor::block_selection_state(doc->master, 1), 0);
}

TEST_F(Orvex_Doc, save_writes_a_modified_document_only_and_save_as_always_writes) {
    open_one();
    // The bytes are taken before the command, as the comparison after Save is with the file as it
    // was opened.
    const std::string path = home / "one.xyz", before = varnok_test::read_file(path);
    frame().user_command(ui::ID_FILE_SAVE);
    EXPECT_EQ(varnok_test::read_file(path), before) << "not modified: nothing written";

    // The folder is made first, so that the save has a place to write to.
    fs::create_directories(home / "sub");
    const std::string copy = home / "sub/copy.xyz";
    script->file({copy});
    frame().user_command(ui::ID_FILE_SAVE_AS);
    // A block made from {0} has 3 x 2 nodes whose values count up by one from 0, hence 0 to 5.
    EXPECT_EQ(orvex_test::file_values(copy), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(doc->get_path_name(), copy);
    EXPECT_FALSE(doc->is_modified());
    // The current folder follows the saved file and is kept with a slash at its end.
    EXPECT_EQ(current_dir(), home / "sub/");
    EXPECT_EQ(app.recent_files().front(), copy);
}

TEST_F(Orvex_Doc, after_close_only_open_stays_enabled) {
    open_one();
    const int commands[] = {ui::ID_FILE_SAVE,  ui::ID_FILE_SAVE_AS, orvex::ID_FILE_APPEND,
                            orvex::ID_FILE_REFRESH, ui::ID_FILE_CLOSE, ui::ID_FILE_PRINT,
                            ui::ID_FILE_PRINT_PREVIEW};
    // The same commands are checked before and after the close, so the later "disabled" is the
    // effect of closing and not of a command that was off from the start.
    for (int id : commands)
        EXPECT_TRUE(enabled(id)) << id;
    frame().user_command(ui::ID_FILE_CLOSE);
    EXPECT_EQ(doc->master.blocks_number(), 0);
    EXPECT_EQ(doc->get_title(), "Untitled");
    EXPECT_FALSE(doc->is_modified());
    // The list of files outlives the close, although the Refresh command itself is disabled while
    // the document has no blocks.
    EXPECT_EQ(doc->last_files.size(), 1u) << "kept for Refresh";
    for (int id : commands)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(ui::ID_FILE_OPEN));
}

// Mended: Cancel at the save prompt stops Open and Close, No goes on, and a
// save that fails stops them too.
TEST_F(Orvex_Doc, mended_the_save_prompt_stops_open_and_close_on_cancel_or_a_failed_save) {
    // failed_save stands for Yes at the prompt followed by a save that cannot be done.
    enum class answer { cancel, no, failed_save };
    // Both commands meet all three answers; No is the one answer after which the command goes on.
    const struct {
        int command;
        answer given;
        bool goes_on;
    } cases[] = {
        {ui::ID_FILE_OPEN, answer::cancel, false},  {ui::ID_FILE_OPEN, answer::no, true},
        {ui::ID_FILE_OPEN, answer::failed_save, false}, {ui::ID_FILE_CLOSE, answer::cancel, false},
        {ui::ID_FILE_CLOSE, answer::no, true},      {ui::ID_FILE_CLOSE, answer::failed_save, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + std::to_string(int(c.given)));
        // A Close that went on in the round before has emptied the document, so each round opens
        // the grid again.
        open_one();
        // No format writes this kind of file: the save fails.
        const std::string target = home / "field.unknown";
        varnok_test::write_file(target, "");
        doc->set_path_name(target, false);
        // An unmodified document would bring no prompt, and the queued answer would be left over.
        doc->set_modified_flag(true);
        script->clear_shown();
        // The answer is tied to the text of the prompt, which must name the path set above.
        script->answer(c.given == answer::cancel ? ui::IDCANCEL
                       : c.given == answer::no   ? ui::IDNO
                                                 : ui::IDYES,
                       "Save changes to " + target + "?");
        // After Yes the failing save shows a message of its own, which takes a second answer.
        if (c.given == answer::failed_save)
            script->answer(ui::IDOK);
        // An Open that goes on reaches the file dialog. Cancelling it there leaves the blocks
        // alone, so the case needs no second grid.
        if (c.command == ui::ID_FILE_OPEN && c.goes_on)
            script->file_cancel();
        frame().user_command(c.command);
        // Nothing left over means that the prompt did appear, and after No also the file dialog of
        // Open.
        EXPECT_EQ(script->remaining(), 0u);
        const bool closed = doc->master.blocks_number() == 0;
        // Open empties nothing in any of its three cases, as its dialog is cancelled when it is
        // reached; Close empties the document after No.
        EXPECT_EQ(closed, c.command == ui::ID_FILE_CLOSE && c.goes_on);
        if (!c.goes_on)
            EXPECT_TRUE(doc->is_modified());
    }
}

// Mended: a write that throws is shown; the document keeps its modified flag,
// its path and the recent files, and the save answers false.
TEST_F(Orvex_Doc, mended_a_failed_write_keeps_the_modified_flag_path_and_recent_files) {
    open_one();
    doc->set_modified_flag(true);
    const std::vector<std::string> recent = app.recent_files();
    // No format takes this suffix, so the write is bound to fail; the OK queued below closes the
    // message about it.
    const std::string target = home / "out.unknown";
    script->file({target});
    script->answer(ui::IDOK);
    frame().user_command(ui::ID_FILE_SAVE_AS);
    ASSERT_EQ(script.messages().size(), 1u);
    // rfind with position 0 tests the beginning alone, leaving the reason after "File error!"
    // open.
    EXPECT_EQ(script.messages()[0].rfind("Cannot write " + target + "\nFile error!", 0), 0u)
        << script.messages()[0];
    EXPECT_TRUE(doc->is_modified());
    EXPECT_EQ(doc->get_path_name(), home / "one.xyz");
    EXPECT_EQ(app.recent_files(), recent);
    // Called directly because user_command does not hand the result back; it comes last, after the
    // messages have been counted.
    EXPECT_FALSE(doc->on_save_document(target));
}

// Mended: every file that gives nothing is said (the first shown, the rest
// counted in the log), the others are still read; opening answers false when
// nothing was read.
TEST_F(Orvex_Doc, mended_unreadable_files_are_reported_and_the_others_read) {
    const std::string good = grid("good.xyz", {0}), also = grid("also.xyz", {7});
    // Two kinds of failure: no format reads notes.txt at all, while broken.xyz has a known suffix
    // but contents that cannot be read.
    const std::string text = home / "notes.txt", broken = home / "broken.xyz";
    varnok_test::write_file(text, "no grid");
    varnok_test::write_file(broken, "<xyz");
    varnok_test::log_capture log;
    // The unreadable files stand between and after the good ones, so stopping at the first failure
    // would lose also.xyz.
    script->file({good, text, also, broken});
    // One answer for two failures: the second message must go to the log, where it is counted as
    // "1 further".
    script->answer(ui::IDOK, "Cannot read " + text + "\nNo field format reads this kind of file.");
    frame().user_command(ui::ID_FILE_OPEN);
    ASSERT_EQ(doc->master.blocks_number(), 2);
    // A file that fails leaves no empty block behind, so the third file chosen becomes block 1.
    EXPECT_EQ(values_of(doc->master, 1).front(), 7);
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(log.contains("1 further messages not shown; the last: Cannot read " + broken));

    const struct {
        std::string path;
        bool read;
    } opens[] = {{good, true}, {text, false}, {broken, false}, {home / "missing.xyz", false}};
    for (const auto& o : opens) {
        // Messages add up in the script; clearing them makes the count below that of this one
        // opening.
        script->clear_shown();
        if (!o.read)
            script->answer(ui::IDOK);
        EXPECT_EQ(doc->on_open_document(o.path), o.read) << o.path;
        EXPECT_EQ(script.messages().size(), o.read ? 0u : 1u);
    }
}

// Mended: Refresh takes the undo copy first, so Undo can bring the edits back.
TEST_F(Orvex_Doc, mended_refresh_keeps_the_edits_for_undo) {
    open_one();
    auto* cp = static_cast<orvex_test::scalar_field*>(doc->master.find_field("Cp"));
    // The file holds 0 at this node, so 99 exists in memory alone until the Refresh.
    cp->value_at(0, 0) = 99;
    // Set to false so that the check below proves the Refresh itself made the undo copy.
    undo_available = false;
    frame().user_command(orvex::ID_FILE_REFRESH);
    EXPECT_EQ(values_of(doc->master, 0).front(), 0) << "read again";
    EXPECT_TRUE(undo_available);
    // The copy must be taken before the files are read: taken afterwards it would hold 0 and not
    // 99.
    EXPECT_EQ(values_of(doc->undo_master, 0).front(), 99);
}

// Mended: a field whose blocks are all hidden has no box; the camera keeps its
// fit instead of taking a half size of -1e32.
TEST_F(Orvex_Doc, mended_no_visible_block_leaves_the_camera_unfitted) {
    open_one();
    const double radius = doc->view.model_radius;
    // The opened block belongs to the base family, so hiding that one family hides the whole
    // field.
    qor::get_field_data().families[qor::base_family_name()].shown = false;
    doc->UpdateField(true, false);
    // The draw side does report the half size of an empty box; the next check shows that the view
    // did not take it over.
    EXPECT_EQ(doc->field_draw.half_size, -1e32);
    EXPECT_EQ(doc->view.model_radius, radius);
    EXPECT_TRUE(std::isfinite(doc->view.first_translate.z));
}

} // namespace
