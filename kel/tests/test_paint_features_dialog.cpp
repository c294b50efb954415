/*
 * Runs the paint features dialog against a scripted user and checks what reaches the caller's
 * record. The fixture fills a paint record with recognisable numbers, each test queues its steps
 * and answers, and run then opens the dialog modally and plays them. Edits arrive in the record on
 * OK, while Cancel brings back both the record and the paint file name, even after another file
 * was read in between.
 */
#include "kel/flow_paint_files.h"
#include "kel/paint_features_dialog.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class Kel_PaintFeatures : public ::testing::Test {
protected:
    void SetUp() override {
        fs::current_path(dir.path());
        project = dir / "p.kel";
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                paint.gamma[r][c] = 10 * (r + 1) + (c + 1); // gamma 11 is 11, gamma 21 is 21 ...
        paint.list_file = "cal.lst";
    }
    // Builds a new dialog on the fixture's members each time, so paint, paint_file and read_only
    // must be set before the call. The script must be queued as well, since do_modal returns only
    // when the dialog has closed.
    int run() {
        dlgPaintFeatures d(paint, paint_file, project, read_only);
        return d.do_modal();
    }
    static ui::dialog& dlg(ui::window& w) { return static_cast<ui::dialog&>(w); }

    // Members are built in this order and destroyed in reverse, so keep exists before SetUp
    // changes the current folder and is gone before dir is.
    varnok_test::temp_folder dir;
    varnok_test::current_folder_guard keep;
    varnok_test::ui_script script;
    qor::paintFeatures paint;
    std::string paint_file;
    std::string project;
    bool read_only = false;
};

TEST_F(Kel_PaintFeatures, the_gamma_edits_run_down_the_columns) {
    std::vector<std::string> shown;
    script->dialog("Paint Features")
        .then([&](ui::window& w) {
            // The ids count down the columns: the edit for gamma[r][c] is 1050 + 3 * c + r. So
            // 1051 is gamma[1][0], which starts as 21, and 1053 is gamma[0][1], which starts as
            // 12.
            for (int id = 1050; id <= 1058; ++id)
                shown.push_back(dlg(w).get_item_text(id));
            for (int id : {1084, 1029, 1033})
                EXPECT_FALSE(dlg(w).is_item_enabled(id)) << id;
        })
        .type(1051, "7")
        .type(1053, "8")
        .type(1059, "101325")
        .type(1071, "0.5")
        .ok();
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"11", "21", "31", "12", "22", "32", "13", "23", "33"}));
    EXPECT_EQ(paint.gamma[1][0], 7);
    EXPECT_EQ(paint.gamma[0][1], 8);
    EXPECT_EQ(paint.normalizing_pressure, 101325);
    EXPECT_EQ(paint.tolerance_temperature, 0.5);
}

TEST_F(Kel_PaintFeatures, ranges_are_checked) {
    // The first OK is refused because 2e6 is above the limit of 1e6. The dialog stays open, so the
    // same script can enter 300 and press OK again.
    script->dialog("Paint Features").set(1062, "2e6").ok().set(1062, "300").ok();
    script->answer(ui::IDOK, "Please enter a number between 0 and 1e+06.");
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_EQ(paint.maximal_temperature, 300);
}

TEST_F(Kel_PaintFeatures, read_and_write_go_through_paint_files_and_cancel_restores_all) {
    // The edits come before the click on the write button 1081, so the file must hold values that
    // OK has not yet confirmed.
    script->dialog("Paint Features").type(1050, "1.5").type(1061, "250").click(1081).ok();
    script->file({dir / "w.clb"});
    EXPECT_EQ(run(), ui::IDOK);
    const ui::shown_record& f = script.shown().at(0);
    EXPECT_EQ(f.name, "Save As");
    EXPECT_EQ(f.folder, dir.path());
    // With paint_file still empty, the dialog proposes just the pattern. The second run, with a
    // file set, proposes that file's name.
    EXPECT_EQ(f.file_name, "*.clb");
    ASSERT_EQ(f.filters.size(), 1u);
    EXPECT_EQ(f.filters[0].label, "Paint Features Files (*.clb)");
    EXPECT_EQ(paint_file, dir / "w.clb");
    // Reads the file into a separate record, so the check does not depend on what the dialog left
    // in paint.
    qor::paintFeatures written;
    read_paint_file(dir / "w.clb", written);
    EXPECT_EQ(written.gamma[0][0], 1.5);
    EXPECT_EQ(written.minimal_temperature, 250);

    const qor::paintFeatures before = paint;
    paint_file = dir / "other.clb";
    std::string this_file;
    // A value that differs from the 1.5 in w.clb, so it can be seen whether Cancel undoes the
    // reading.
    paint.gamma[0][0] = 99;
    script->dialog("Paint Features")
        .click(1085)
        .then([&](ui::window& w) { this_file = dlg(w).get_item_text(1084); })
        .cancel();
    script->file({dir / "w.clb"});
    // Drops the records of the first run, so that index 0 below is the dialog of this run.
    script->clear_shown();
    EXPECT_EQ(run(), ui::IDCANCEL);
    EXPECT_EQ(script.shown().at(0).file_name, "other.clb");
    // While the dialog was open, the name had already changed to the file just read. Only Cancel
    // puts other.clb back.
    EXPECT_EQ(this_file, "w.clb");
    EXPECT_EQ(paint_file, dir / "other.clb");
    EXPECT_EQ(paint.gamma[0][0], 99); // the whole record is back
    EXPECT_EQ(paint.minimal_temperature, before.minimal_temperature);
    EXPECT_EQ(paint.list_file, "cal.lst");
}

TEST_F(Kel_PaintFeatures, read_only_disables_every_field_and_both_buttons) {
    read_only = true;
    std::vector<int> enabled;
    script->dialog("Paint Features")
        .then([&](ui::window& w) {
            for (const auto& c : dlg(w).controls())
                if (c->enabled() && c->kind() == ui::control_kind::edit)
                    enabled.push_back(c->id());
            EXPECT_FALSE(dlg(w).is_item_enabled(1085));
            EXPECT_FALSE(dlg(w).is_item_enabled(1081));
        })
        .ok();
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_TRUE(enabled.empty());
    // OK on a read-only dialog leaves the fixture's value for row 1, column 0 in place.
    EXPECT_EQ(paint.gamma[1][0], 21);
}

} // namespace
