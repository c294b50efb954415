/*
 * Checks what message boxes and the file, colour, font and page setup dialogs return and leave
 * behind when no user is present. A test queues replies on a ui_script, makes the modal call, then
 * compares the returned values with the records that shown() lists in the order the dialogs came
 * up. Replies have to be queued before the call that uses them, because that call runs to its end
 * before the test continues. The file dialog tests share a fixture with a temporary folder, since
 * choosing a file also changes the current folder.
 */
#include "ui/common_dialogs.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include "daxo/messages.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ui;

namespace {

TEST(Ui_CommonDialogs, messages_are_recorded_with_kind_icon_and_text) {
    varnok_test::ui_script script;
    // Replies are queued in the order the messages will come up, each with the text it belongs to.
    script->answer(IDOK, "Node is not found");
    script->answer(IDYES, "Delete?");
    script->answer(IDOK, "Broken");
    script->answer(IDOK, "info");
    script->answer(IDOK, "warn");
    script->answer(IDNO, "ask");
    script->answer(IDCANCEL, "stop");
    script->answer(IDCANCEL, "three");
    // A plain notice returns false although it was answered IDOK, while the question form turns
    // IDYES into true.
    EXPECT_FALSE(qor::message("Node is not found", false));
    EXPECT_TRUE(qor::message("Delete?", true));
    qor::message_error("Broken");
    EXPECT_EQ(message_box("info", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(message_box("warn", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(message_box("ask", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(message_box("stop", MB_OKCANCEL | MB_ICONERROR), IDCANCEL);
    // No icon is asked for here, yet the record is expected to carry MB_ICONQUESTION, as the last
    // row of the table shows.
    EXPECT_EQ(message_box("three", MB_YESNOCANCEL), IDCANCEL);
    struct row {
        unsigned type;
        const char *text;
        int answer;
    };
    const std::vector<row> expected = {
        {MB_OK | MB_ICONEXCLAMATION, "Node is not found", IDOK},
        {MB_YESNO | MB_ICONQUESTION, "Delete?", IDYES},
        {MB_OK | MB_ICONERROR, "Broken", IDOK},
        {MB_OK | MB_ICONINFORMATION, "info", IDOK},
        {MB_OK | MB_ICONEXCLAMATION, "warn", IDOK},
        {MB_YESNO | MB_ICONQUESTION, "ask", IDNO},
        {MB_OKCANCEL | MB_ICONERROR, "stop", IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONQUESTION, "three", IDCANCEL},
    };
    // A differing count has to stop the test here, or the loop would index past the end of the
    // records.
    ASSERT_EQ(script.shown().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(script.shown()[i].kind, shown_kind::message);
        EXPECT_EQ(script.shown()[i].type, expected[i].type) << i;
        EXPECT_EQ(script.shown()[i].text, expected[i].text);
        EXPECT_EQ(script.shown()[i].answer, expected[i].answer);
    }
}

TEST(Ui_CommonDialogs, unscripted_questions_are_answered_no) {
    varnok_test::ui_script script;
    // With nothing queued, a box that offers No gives IDNO, even when Cancel is offered too, and a
    // box with just OK gives IDOK.
    EXPECT_FALSE(qor::message("Overwrite?", true));
    EXPECT_EQ(message_box("Save changes?", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(message_box("Done"), IDOK);
}

TEST(Ui_CommonDialogs, filter_strings_parse_to_defined_lists) {
    struct filter_case {
        const char *filter;
        std::vector<filter_entry> entries;
    };
    // Fields split at '|' are taken in pairs of label and patterns, and the patterns split at ';'.
    // The markers string puts '|' between its patterns, so "*.mpt" becomes the label of a second
    // entry holding "*.inm". A label without patterns is dropped, as "B" is in the last case.
    const std::vector<filter_case> cases = {
        {"Statistic files (*.txt)|*.txt||", {{"Statistic files (*.txt)", {"*.txt"}}}},
        {"Available Files (*.raw;*.pk)|*.raw;*.pk|Raw Files (*.raw)|*.raw||",
         {{"Available Files (*.raw;*.pk)", {"*.raw", "*.pk"}}, {"Raw Files (*.raw)", {"*.raw"}}}},
        {"Markers files (*.mrk;*.mpt;*.inm)|*.mrk|*.mpt|*.inm||",
         {{"Markers files (*.mrk;*.mpt;*.inm)", {"*.mrk"}}, {"*.mpt", {"*.inm"}}}},
        {"", {}},
        {"No pattern|", {}},
        {"A|*.a|B", {{"A", {"*.a"}}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_filter(c.filter), c.entries) << c.filter;
    // Case is ignored, but the pattern has to cover the whole name, so ".pk" in the middle of a
    // name is no match.
    EXPECT_TRUE(match_pattern("RUN7.PK", "*.pk"));
    EXPECT_FALSE(match_pattern("run7.pk.bak", "*.pk"));
}

// Members are destroyed in reverse order, so the folder guard ends before the temporary folder
// that a dialog may have made current.
struct Ui_FileDialog : ::testing::Test {
    varnok_test::ui_script script;
    varnok_test::temp_folder tmp;
    varnok_test::current_folder_guard keep_cwd;
};

TEST_F(Ui_FileDialog, default_extension_written_as_a_pattern_is_appended) {
    // The extension is given as "*.txt" and has to lose its "*." first, so that "report" becomes
    // "report.txt" and not "report*.txt". The folder comes from the initial path.
    file_dialog save(false, "*.txt", tmp / "*.txt", OFN_OVERWRITEPROMPT,
                     "Statistic files (*.txt)|*.txt||");
    script->file({"report"});
    ASSERT_EQ(save.do_modal(), IDOK);
    EXPECT_EQ(save.path_name(), tmp / "report.txt");
    EXPECT_EQ(save.file_ext(), "txt");
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::path(tmp.path())); // OK changes the folder
}

TEST_F(Ui_FileDialog, an_overwrite_prompt_answered_no_returns_to_the_dialog) {
    varnok_test::write_file(tmp / "a.txt", "old");
    file_dialog save(false, "txt", tmp / "a.txt", OFN_OVERWRITEPROMPT, "Text (*.txt)|*.txt||");
    // Picking the existing a.txt raises the overwrite prompt; No leads back to the same dialog,
    // which then takes b.txt. All of this happens within one do_modal call.
    script->file({"a.txt"});
    script->answer(IDNO);
    script->file({"b.txt"});
    ASSERT_EQ(save.do_modal(), IDOK);
    EXPECT_EQ(save.path_name(), tmp / "b.txt");
    EXPECT_EQ(varnok_test::read_file(tmp / "a.txt"), "old");
}

TEST_F(Ui_FileDialog, multi_select_returns_full_paths_in_order_and_cancel_keeps_them) {
    varnok_test::write_file(tmp / "a.raw", "");
    varnok_test::write_file(tmp / "b.pk", "");
    file_dialog open(true, "", tmp / "*.pk", OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT,
                     "Available Files (*.raw;*.pk)|*.raw;*.pk|Raw Files (*.raw)|*.raw||");
    // The second argument is the filter the user switches to, counted from 1. The files are named
    // out of alphabetical order to show that the paths keep the order of picking.
    script->file({"b.pk", "a.raw"}, 2);
    ASSERT_EQ(open.do_modal(), IDOK);
    EXPECT_EQ(open.paths, (std::vector<std::string>{tmp / "b.pk", tmp / "a.raw"}));
    EXPECT_EQ(open.filter_index, 2);
    // The record tells where the dialog started and what it offered.
    const auto &shown = script.shown().at(0);
    EXPECT_EQ(shown.folder, tmp.path());
    EXPECT_EQ(shown.file_name, "*.pk");
    EXPECT_EQ(shown.filters, open.filters);
    // The record keeps the filter the dialog opened with, 1, while the dialog object now holds the
    // chosen 2.
    EXPECT_EQ(shown.filter_index, 1);
    std::string caller = "C:/kept.kel";
    // A cancelled second run leaves the two paths of the first in place, so a caller must test for
    // IDOK before reading path_name().
    script->file_cancel();
    if (open.do_modal() == IDOK)
        caller = open.path_name();
    EXPECT_EQ(caller, "C:/kept.kel");
    EXPECT_EQ(open.paths.size(), 2u);
}

TEST_F(Ui_FileDialog, a_missing_file_is_refused_and_the_dialog_asks_again) {
    file_dialog open(true, "", "*", OFN_FILEMUSTEXIST, "All (*.*)|*.*||");
    // The name "*" carries no folder, so the starting folder is given separately.
    open.initial_dir = tmp.path();
    script->file({"missing.kel"});
    script->answer(IDOK);
    script->file_cancel();
    EXPECT_EQ(open.do_modal(), IDCANCEL);
    EXPECT_TRUE(open.paths.empty());
    // Record 0 is the file dialog itself and record 1 the message it raised about the full path.
    EXPECT_EQ(script.shown()[1].text, tmp / "missing.kel" + "\nThe file does not exist.");
}

TEST(Ui_CommonDialogs, colour_font_and_page_setup) {
    varnok_test::ui_script script;
    // Red sits in the lowest byte of a colour value, so 0x0000FF equals rgb(255, 0, 0).
    color_dialog colour(0x0000FF);
    script->color(rgb(255, 0, 0));
    ASSERT_EQ(colour.do_modal(), IDOK);
    EXPECT_EQ(colour.get_color(), 0x0000FFu);
    EXPECT_EQ(get_r(colour.get_color()), 255);
    // Without a queued colour the dialog counts as cancelled and keeps its initial colour.
    color_dialog unscripted(rgb(1, 2, 3));
    EXPECT_EQ(unscripted.do_modal(), IDCANCEL);
    EXPECT_EQ(unscripted.get_color(), rgb(1, 2, 3));
    EXPECT_EQ(script.shown()[1].initial_color, rgb(1, 2, 3)) << "what the user was shown";

    // The face name is cut to 31 characters, so 40 go in and 31 come back.
    std::string face40(40, 'F');
    font_dialog font;
    script->font({face40, 16, 700, true});
    ASSERT_EQ(font.do_modal(), IDOK);
    EXPECT_EQ(font.font, (log_font{std::string(31, 'F'), 16, 700, true}));

    page_setup_dialog setup;
    std::vector<std::string> shown;
    script->dialog("Page Setup")
        .then([&](window &) {
            // Steps run in the order they are chained, so the texts are read before the left
            // margin is set to 750 and are all still "0".
            for (int id : {page_setup_dialog::id_left, page_setup_dialog::id_top,
                           page_setup_dialog::id_right, page_setup_dialog::id_bottom})
                shown.push_back(setup.get_item_text(id));
        })
        .set(page_setup_dialog::id_left, "750")
        .ok();
    ASSERT_EQ(setup.do_modal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_EQ(setup.margins, (rect{750, 0, 0, 0}));
}

} // namespace
