// The Z Eveveva step actions: the wait cursor and the newest image around a
// step, the wired actions compared with their steps called directly on a copy
// of a small project, and "Close Project".
#include "tarnis/pipeline/zeveveva_entries.h"

#include "tarnis/operations/menu_record.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/automatic_convert.h"
#include "tarnis/pipeline/distortion_correction.h"
#include "tarnis/pipeline/in_situ_correction.h"
#include "tarnis/pipeline/marker_steps.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/project_opening.h"
#include "tarnis/pipeline/save_results.h"
#include "tarnis/pipeline/source_alignment.h"
#include "tarnis/pipeline/source_corrections.h"

#include "pipeline_fixtures.h"
#include "samples/paint_scene.h"

#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "kel/kel_globals.h"
#include "kel/project_xml.h"
#include "ui/cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using tarnis::newest_image;
using tarnis_test::pipeline_test;
using tarnis_test::same_pixels;

using tarnis_test::every_name;

// Every image of a double-paint project, each with two markers; the first current.
void make_project(qor::imagesList &list) {
    // The seed goes up with each image so that their pixels differ, yet two calls give equal
    // projects. The tests rely on this to run a step on one list and its action on another.
    int seed = 1;
    for (const char *name : every_name)
        list.add(tarnis_test::make_image(5, 4, seed++, name, 2).release(), true);
    list.select(0);
}

// Compares image count, pixels, marker positions and the size of the snapshot. Marker numbers, the
// snapshot's contents and the current image are not compared; callers check the current image
// themselves. A failed ASSERT leaves only this function, so the calling test goes on.
void expect_same_lists(const qor::imagesList &a, const qor::imagesList &b) {
    ASSERT_EQ(a.count(), b.count());
    for (int k = 0; k < a.count(); ++k) {
        SCOPED_TRACE(a.at(k)->data_const().name);
        EXPECT_TRUE(same_pixels(*a.at(k), *b.at(k)));
        ASSERT_EQ(a.at(k)->markers.size(), b.at(k)->markers.size());
        for (int m = 0; m < a.at(k)->markers.size(); ++m) {
            EXPECT_EQ(a.at(k)->markers.at(m).x, b.at(k)->markers.at(m).x);
            EXPECT_EQ(a.at(k)->markers.at(m).y, b.at(k)->markers.at(m).y);
        }
    }
    EXPECT_EQ(a.snapshot.size(), b.snapshot.size());
}

class Tarnis_ZEvevevaEntries : public pipeline_test {};

// The step runs under the wait cursor, which is off afterwards on every way
// out; the newest image is made current as the action says.
TEST_F(Tarnis_ZEvevevaEntries, menu_step_frame) {
    struct frame_case {
        const char *name;
        newest_image after;
        bool result;
        bool throws;
        int current; // after the action; the step makes image 1 current
    };
    // Index 2 is the newest of the three images and index 1 is where the step leaves the
    // selection. An exception skips the final selection even for newest_image::current, so both
    // thrown cases stay at 1.
    const frame_case cases[] = {
        {"always, done", newest_image::current, true, false, 2},
        {"always, failed", newest_image::current, false, false, 2},
        {"on success, done", newest_image::current_on_success, true, false, 2},
        {"on success, failed", newest_image::current_on_success, false, false, 1},
        {"left", newest_image::left, true, false, 1},
        {"always, thrown", newest_image::current, true, true, 1},
        {"left, thrown", newest_image::left, true, true, 1},
    };
    for (const frame_case &c : cases) {
        SCOPED_TRACE(c.name);
        qor::imagesList list;
        tarnis_test::fill_list(list, {{3, 2}, {3, 2}, {3, 2}});
        list.select(0);
        // Stays -1 if the step is never called, which the check for 1 below would catch.
        int during = -1;
        const auto step = [&] {
            // Read before the step can throw, so the cursor is also checked for the cases that
            // fail this way.
            during = ui::wait_cursor_count();
            list.select(1);
            if (c.throws)
                throw std::runtime_error("step failed");
            return c.result;
        };
        if (c.throws)
            EXPECT_THROW(tarnis::run_menu_step(list, c.after, step), std::runtime_error);
        else
            tarnis::run_menu_step(list, c.after, step);
        EXPECT_EQ(during, 1);
        // Also holds after the exception: the count has to come back to zero on that path too, or
        // the wait cursor would stay on for the rest of the program.
        EXPECT_EQ(ui::wait_cursor_count(), 0);
        EXPECT_EQ(list.current_index(), c.current);
    }
}

// Each wired action equals its step called with true on a copy of the
// project, and makes the last image current where its row says so.
TEST_F(Tarnis_ZEvevevaEntries, actions_equal_their_steps) {
    using step_call = std::function<void(qor::imagesList &)>;
    // One menu action with the step it must match. `snapshot` and `selects_last` describe the
    // state after the action, and `cancel` makes the scripted dialog refuse in both runs.
    struct row {
        const char *item;
        action_fn action;
        step_call step;
        const char *dialog; // null: none
        bool snapshot;      // the step's interactive run leaves one
        bool selects_last;
        bool cancel = false;
    };
    // Turns a step of the form bool(list, bool) into one that takes the list alone. The inner
    // lambda captures the function pointer by value because it outlives this call.
    const auto with_true = [](bool (*step)(qor::imagesList &, bool)) {
        return [step](qor::imagesList &l) { step(l, true); };
    };
    // Cancelling does not always mean the same for undo: the cancelled alignment leaves no
    // snapshot, while the cancelled automatic convert leaves one. In both the current image is the
    // one the direct step left.
    const row rows[] = {
        {"Dark Frame Subtraction", bconvert_dark_subtraction_action,
         with_true(bconvert_dark_subtraction), nullptr, true, true},
        {"Flat Field Correction", bconvert_flat_field_action,
         with_true(bconvert_flat_field_correction), nullptr, true, true},
        {"Automatic Marking...", bconvert_automatic_marking_action,
         with_true(bconvert_automatic_marking), "Auto Marker Search With Enumeration", true, true},
        {"Markers Precise Positioning...", bconvert_revise_markers_action,
         with_true(bconvert_revise_markers), "Revise/Draw Markers", true, false},
        {"Numerate Markers...", bconvert_numerate_markers_action,
         with_true(bconvert_numerate_markers), "Numerate Markers (BConvert Source)", true, false},
        {"Fill Up All Markers...", bconvert_fill_up_markers_action,
         with_true(bconvert_fill_up_markers), "Fill Up Markers", true, true},
        {"Filtering...", bconvert_filter_sources_action, with_true(bconvert_filter_sources),
         "Gaussian Filter (BConvert Source)", true, true},
        {"Background Work...", bconvert_background_work_action, with_true(bconvert_background_work),
         "BackGround Select/Compensate", true, true},
        {"Distortion Correction", bconvert_distortion_correction_action,
         with_true(bconvert_distortion_correction), nullptr, true, true},
        {"Alignment of Images...", bconvert_align_images_action, with_true(bconvert_align_images),
         "Image Alignment", true, true},
        // A cancelled alignment fails: the current image stays.
        {"Alignment of Images... (cancelled)", bconvert_align_images_action,
         with_true(bconvert_align_images), "Image Alignment", false, false, true},
        {"Filter Output Fields...", bconvert_filter_outputs_action,
         with_true(bconvert_filter_outputs), "Gaussian Filter (BConvert Results)", true, true},
        {"ForeGround Thinning...", bconvert_foreground_thinning_action,
         with_true(bconvert_foreground_thinning), "Thinning", true, true},
        {"Correct Output Fields in situ...", bconvert_correct_in_situ_action,
         with_true(bconvert_correct_in_situ), nullptr, true, true},
        {"Store Primary Markers", bconvert_store_primary_markers_action,
         bconvert_store_primary_markers, nullptr, false, false},
        {"USE \"Wind-Off-Sens\" Markers", bconvert_use_wind_off_sens_markers_action,
         [](qor::imagesList &l) { bconvert_use_wind_off_sens_markers(l, true); }, nullptr, true,
         false},
        {"Automatic Convert... (cancelled)", bconvert_automatic_convert_action,
         with_true(bconvert_automatic_convert), "Automatic Convert Scenario", true, false, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.item);
        // The pipeline state is global and the steps change it, so each row starts from a fresh
        // one. It is not reset between the direct run and the action, which therefore starts with
        // whatever the direct run left there.
        tarnis_test::reset_pipeline_ground();
        tarnis::Pipeline.PaintMode = "double";
        qor::imagesList direct, through;
        make_project(direct);
        make_project(through);
        // Queued for the direct run only; the action needs an entry of its own, added further
        // down.
        if (r.dialog)
            r.cancel ? script->dialog(r.dialog).cancel() : script->dialog(r.dialog).ok();
        r.step(direct);
        // Copied now because the action works on the same global sets and may overwrite them.
        const auto primary = tarnis::Pipeline.PrimaryMarkers;

        int during = -1;
        if (r.dialog) {
            // The callback runs while the dialog is being answered, that is, in the middle of the
            // step, and so sees whether the action has the wait cursor on. Rows without a dialog
            // have no such point and are checked only for the cursor being off afterwards.
            auto &entry = script->dialog(r.dialog).then(
                [&](ui::window &) { during = ui::wait_cursor_count(); });
            r.cancel ? entry.cancel() : entry.ok();
        }
        through.select(0);
        r.action(through);
        expect_same_lists(through, direct);
        EXPECT_EQ(through.snapshot.empty(), !r.snapshot);
        // Where the action does not pick the last image, it must leave the selection exactly as
        // the direct step does.
        EXPECT_EQ(through.current_index(),
                  r.selects_last ? through.count() - 1 : direct.current_index());
        if (r.dialog) {
            EXPECT_EQ(during, 1);
        }
        EXPECT_EQ(ui::wait_cursor_count(), 0);
        for (std::size_t k = 0; k < primary.size(); ++k)
            EXPECT_EQ(tarnis::Pipeline.PrimaryMarkers[k].size(), primary[k].size());
    }
}

// The results step picks "Irefe_Isens"; its action then makes the last image
// current.
TEST_F(Tarnis_ZEvevevaEntries, output_filter_action_selects_the_last_image) {
    tarnis::Pipeline.PaintMode = "double";
    qor::imagesList list;
    make_project(list);
    script->dialog("Gaussian Filter (BConvert Results)").ok();
    // Run directly first to show the step's own choice, index 10; the action must then override it
    // with the last of the 15 images, index 14. Each run uses up one of the two queued dialog
    // answers.
    bconvert_filter_outputs(list, true);
    EXPECT_EQ(list.current_index(), 10);
    script->dialog("Gaussian Filter (BConvert Results)").ok();
    bconvert_filter_outputs_action(list);
    EXPECT_EQ(list.current_index(), 14);
}

// Dark frames and flat fields of the given sizes next to a written sample
// project, named in it: each source's dark frames and each camera's flat file
// (the reference camera gets a file of its own).
void add_dark_and_flat(const std::string &project, int nx, int ny) {
    const std::string dir = std::filesystem::path(project).parent_path().string() + "/";
    std::filesystem::current_path(dir); // the file's names are relative to it
    // The global record serves as working space here: the project is read into it, changed and
    // written back. The caller's record is kept aside and put back at the end.
    const qor::kelData saved = get_kel_data();
    read_kel_data(project, false);
    qor::kelData &k = get_kel_data();
    k.refe_files.camera_file = dir + "camera_r.cam";
    // Writes an image whose pixels come from value(x, y) and returns its full path, ready to be
    // stored in the project record.
    const auto write = [&](const std::string &file, auto value) {
        qor::image im(nx, ny);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                im.data()(x, y) = float(value(x, y));
        write_image(im, dir + file, "", false);
        return dir + file;
    };
    // The seed is 1 for the sensitive camera and 2 for the reference camera, so their dark frames
    // differ. At (3, 2) the wind-off frame holds 30 + 5 % 7 = 35 for the first and 30 + 8 % 7 = 31
    // for the second. A step that mixed up the cameras would give other pixels.
    int seed = 0;
    for (qor::cameraFiles *f : {&k.sens_files, &k.refe_files}) {
        ++seed;
        f->wind_off_dark_file = write("off_dark" + std::to_string(seed) + ".imp",
                                      [&](int x, int y) { return 30 + (x * seed + y) % 7; });
        f->wind_on_dark_file = write("on_dark" + std::to_string(seed) + ".imp",
                                     [&](int x, int y) { return 35 + (x + y * seed) % 5; });
    }
    // 0.4 * x is already a double before the division, so the slope is not lost to integer
    // division. Both flat fields stay well above zero: this one starts at 0.8, and the reference
    // one stays above 1.1 - 0.3 = 0.8.
    k.sens_cam.flat_file =
        write("flat1.imp", [&](int x, int y) { return 0.8 + 0.4 * x / nx + 0.1 * y / ny; });
    k.refe_cam.flat_file =
        write("flat2.imp", [&](int x, int y) { return 1.1 - 0.3 * y / ny + 0.05 * (x % 3); });
    // Must come before the old record is put back, because write_kel_data gets only a path and
    // takes its data from the global record.
    write_kel_data(project);
    get_kel_data() = saved;
}

// The menu's records on a written double-paint project with dark frames and
// flat fields, opened through "Open Project...", give what the steps give on
// the project opened by path; "UnDo" after the last one brings the list back
// to what it was before it.
TEST_F(Tarnis_ZEvevevaEntries, records_run_the_steps_and_undo_the_last) {
    // add_dark_and_flat changes the working folder of the whole process; the guard keeps that from
    // reaching later tests.
    varnok_test::current_folder_guard cwd;
    qor::register_plugins("*.2dio", nullptr);
    samples::scene_params scene;
    scene.width = 160, scene.height = 110;
    scene.marker_columns = 4, scene.marker_rows = 3;
    scene.grid_u = 5, scene.grid_v = 3;
    const std::string project = samples::make_paint_scene(home / "proj", scene).project;
    // The frames get the size of the scene's images, so that they can be applied to them pixel by
    // pixel.
    add_dark_and_flat(project, scene.width, scene.height);
    samples::install_grid_dat_format();

    plg2dapi_plug_info block;
    build_menu_record(block);
    // Looks an action up in the built record by both group and item name, so the test runs what
    // the menu would run instead of naming the functions itself.
    const auto action_of_item = [&](const std::string &item) {
        for (const plg2dapiFormatInfo &f : block.formats)
            if (f.group == "Z Eveveva" && f.name == item)
                return f.action;
        ADD_FAILURE() << item;
        return action_fn(nullptr);
    };
    // Copies the images only. The target's snapshot stays empty, which matters because
    // expect_same_lists compares snapshot sizes.
    const auto copy_of = [](const qor::imagesList &l, qor::imagesList &out) {
        for (int k = 0; k < l.count(); ++k)
            out.add(new qor::image(*l.at(k)), false);
    };
    // Puts all marker positions into one flat list; two lists differ if either a position or the
    // number of markers has changed.
    const auto markers_of = [](const qor::imagesList &l) {
        std::vector<double> xy;
        for (int k = 0; k < l.count(); ++k)
            for (int m = 0; m < l.at(k)->markers.size(); ++m)
                xy.insert(xy.end(), {l.at(k)->markers.at(m).x, l.at(k)->markers.at(m).y});
        return xy;
    };

    // `direct` goes through all the steps, while the other two keep earlier stages of it: `opened`
    // right after opening and `before_marking` after the flat field, the state that undo has to
    // restore.
    qor::imagesList direct, opened, before_marking;
    ASSERT_TRUE(bconvert_open_project_file(direct, project, false));
    // The four sources, plus two dark frames for each of the two cameras and one flat field for
    // each: 4 + 4 + 2.
    ASSERT_EQ(direct.count(), 10); // sources, dark frames and flat fields
    ASSERT_EQ(tarnis::Pipeline.PaintMode, "double");
    copy_of(direct, opened);
    ASSERT_TRUE(bconvert_dark_subtraction(direct, true));
    ASSERT_TRUE(bconvert_flat_field_correction(direct, true));
    copy_of(direct, before_marking);
    script->dialog("Auto Marker Search With Enumeration").set(1709, "2.5").ok();
    bconvert_automatic_marking(direct, true);
    // Makes sure that marking really changed the markers; otherwise the undo check at the end
    // would pass without anything being undone.
    ASSERT_NE(markers_of(direct), markers_of(before_marking));

    qor::imagesList through;
    // An image is already open, so opening the project has to ask before replacing it; the
    // scripted yes answers that.
    through.add(tarnis_test::make_image(5, 4, 1, "old").release(), true);
    script->file({project});
    script->answer(ui::IDYES); // the open project goes
    action_of_item("Open Project...")(through);
    // `opened` has no snapshot, so this also requires that opening through the menu leaves none.
    expect_same_lists(through, opened);
    action_of_item("Dark Frame Subtraction")(through);
    action_of_item("Flat Field Correction")(through);
    // The same value as in the direct run, since another one could find other markers.
    script->dialog("Auto Marker Search With Enumeration").set(1709, "2.5").ok();
    action_of_item("Automatic Marking...")(through);
    expect_same_lists(through, direct);

    action_of_item("UnDo")(through);
    // Cleared because `before_marking` has no snapshot and the comparison includes its size.
    through.snapshot.clear();
    expect_same_lists(through, before_marking);
}

// "Save Results" writes what its step writes and leaves the current image.
TEST_F(Tarnis_ZEvevevaEntries, save_results_action_equals_its_step) {
    namespace fs = std::filesystem;
    qor::register_plugins("*.2dio", nullptr);
    // Saves a freshly made project in its own folder with the given function and returns the paths
    // of what is then in that folder. Resetting the pipeline first lets both runs start alike.
    const auto save_in = [&](const std::string &folder, action_fn run) {
        const std::string dir = home / folder;
        tarnis_test::reset_pipeline_ground();
        tarnis_test::saving_project(dir, dir);
        qor::imagesList list;
        tarnis_test::add_images(
            list, {"wind_off_refe", "wind_on_refe", "wind_off_sens", "wind_on_sens", "Pressure"},
            3);
        // Neither the first nor the last of the five images, so a move of the selection to either
        // end would be noticed.
        list.select(1);
        run(list);
        EXPECT_EQ(list.current_index(), 1);
        EXPECT_EQ(ui::wait_cursor_count(), 0);
        std::vector<std::string> files;
        // Paths are taken relative to the folder so that the two runs can be compared, and sorted
        // because directory iteration has no fixed order. Names are compared, not file contents.
        for (const auto &e : fs::recursive_directory_iterator(dir))
            files.push_back(fs::relative(e.path(), dir).string());
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto direct = save_in("direct", bconvert_save_results);
    const auto through = save_in("through", bconvert_save_results_action);
    // Two empty results would be equal too, so the direct run must have written something.
    EXPECT_GT(direct.size(), 1u);
    EXPECT_EQ(through, direct);
}

TEST_F(Tarnis_ZEvevevaEntries, close_project_keeps_the_snapshot) {
    qor::imagesList list;
    make_project(list);
    // A copy, since closing the project removes the original from the list.
    const qor::image first(*list.at(0));
    save_undo_snapshot(list);
    get_kel().file = "run.kel";
    // Set to unavailable first, so that the later check shows that closing made the project
    // available again.
    make_available_kel_project(false);
    bconvert_close_project(list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.current_index(), -1);
    EXPECT_TRUE(list.history().empty());
    EXPECT_TRUE(empty_kel());
    EXPECT_TRUE(project_available);
    ASSERT_EQ(list.snapshot.size(), every_name.size());

    // The snapshot saved before closing is enough to bring back all the images, with the first one
    // current again.
    undo_last_operation(list);
    ASSERT_EQ(list.count(), int(every_name.size()));
    tarnis_test::expect_same_image(*list.at(0), first);
    EXPECT_EQ(list.current_index(), 0);
}

// With no image only the project is made available; its record stays.
TEST_F(Tarnis_ZEvevevaEntries, close_project_of_an_empty_list) {
    qor::imagesList list;
    get_kel().file = "run.kel";
    make_available_kel_project(false);
    bconvert_close_project(list);
    EXPECT_TRUE(project_available);
    // Unlike closing with images loaded, where empty_kel() holds afterwards, the project record is
    // not cleared here.
    EXPECT_EQ(get_kel().file, "run.kel");
}

} // namespace
