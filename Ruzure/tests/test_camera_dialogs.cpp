// The camera dialogs, headless: the cameras offered, the files of the
// selected one, the options per camera, and the parameter dialogs opened
// from their buttons (also from a text script).
#include "ruzure/camera_dialogs.h"

#include "dialog_test.h"

#include "ui/frame.h"
#include "ui/script_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ruzure;
using ui::IDCANCEL;
using ui::IDOK;

using Ruzure_CameraDialogs = ruzure_test::dialog_test;

// The ids are in the order of the columns in offer(), so that texts() and camera_texts() can be
// compared element by element.
constexpr int list_edits[] = {1502, 1504, 1506, 1508, 1510, 1512};
// The order again follows the columns of offer(), not the numbers: 1556 shows the wind-on map and
// 1554 the wind-off marks. Sorting the ids would break the comparisons.
constexpr int calc_edits[] = {1546, 1548, 1550, 1552, 1556, 1554, 1558, 1512, 1513};

// The file of camera 1, 2 ... in column 0, 1 ... of the member order.
std::string file_name(std::size_t camera, std::size_t column) {
    // Camera 2, column 3 gives "c2.3". No two fields share a text, so a file shown in the wrong
    // edit or for the wrong camera is noticed.
    std::string name = "c";
    name += std::to_string(camera);
    name += '.';
    name += std::to_string(column);
    return name;
}

// The cameras offered, with their files.
void offer(CCameraList &d, const std::vector<std::string> &names) {
    // Pointers to the members let one loop fill all six lists; a new entry needs its edit id at
    // the same place in list_edits.
    CCameraList::names *columns[] = {&d.camera_file,           &d.mesh_mark_file,
                                     &d.image_mark_file,       &d.calibration_map,
                                     &d.calibration_mark_file, &d.calibration_data_file};
    d.count = int(names.size());
    // Entries are indexed from 0, while the camera number in the file name starts at 1.
    for (std::size_t i = 0; i < names.size(); ++i) {
        d.camera_name[i] = names[i];
        for (std::size_t k = 0; k < std::size(columns); ++k)
            (*columns[k])[i] = file_name(i + 1, k);
    }
}

void offer(CCameraCalc &d, const std::vector<std::string> &names) {
    // Nine columns here, matched by position with calc_edits.
    CCameraCalc::names *columns[] = {
        &d.camera_file,       &d.mesh_mark_file,        &d.image_mark_file,
        &d.wind_off_map,      &d.wind_on_map,           &d.wind_off_mark_file,
        &d.wind_on_mark_file, &d.calibration_data_file, &d.deformation_data_file};
    d.count = int(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        d.camera_name[i] = names[i];
        for (std::size_t k = 0; k < std::size(columns); ++k)
            (*columns[k])[i] = file_name(i + 1, k);
    }
}

// The texts of the edits, and the option boxes' checks.
template <std::size_t N> std::vector<std::string> texts(const ui::dialog &d, const int (&ids)[N]) {
    // Keeps the order of the ids, on which the comparison with camera_texts() depends.
    std::vector<std::string> out;
    for (int id : ids)
        out.push_back(d.get_item_text(id));
    return out;
}

// The expected edit texts of a camera, counted from 1, for the first so many columns.
std::vector<std::string> camera_texts(int camera, std::size_t columns) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < columns; ++k)
        out.push_back(file_name(std::size_t(camera), k));
    return out;
}

// Gives 1 for a ticked box and 0 for a clear one, in the order of the ids passed.
std::vector<int> checks(const ui::dialog &d, std::initializer_list<int> ids) {
    std::vector<int> out;
    for (int id : ids)
        out.push_back(d.is_dlg_button_checked(id));
    return out;
}

TEST_F(Ruzure_CameraDialogs, calibration_shows_the_selected_camera_and_marks_only_it) {
    CCameraList d;
    offer(d, {"cam1", "cam2", "cam3"});
    // Set on different cameras, so that the checks after closing can tell stale options from the
    // ones ticked in the dialog.
    d.automarking[2] = d.distortion[0] = d.enumeration[1] = true; // cleared on opening
    std::vector<std::vector<std::string>> shown;
    std::vector<std::string> names;
    // -2 is neither an index nor the usual -1 for no selection, so it cannot be mistaken for an
    // answer of the combo box.
    int selection = -2;
    std::vector<int> boxes;
    const auto look = [&](ui::window &) { shown.push_back(texts(d, list_edits)); };
    // The steps are queued here and run inside do_modal() below; the lambdas write to the locals
    // of the test, which outlive that call.
    script->dialog("Calibration")
        .then([&](ui::window &) {
            const ui::control *combo = d.item(1500);
            for (int i = 0; i < combo->count(); ++i)
                names.push_back(combo->item_text(i));
            // Overwritten by the later step after the tick, so the value checked at the end is the
            // one read there.
            selection = combo->cur_sel();
            boxes = checks(d, {1514, 1515, 1539, 1516});
        })
        .then(look)
        .select(1500, 1)
        .then(look)
        .check(1514, 1)
        .then([&](ui::window &) { selection = d.item(1500)->cur_sel(); })
        .then(look)
        .type(1500, "cam3") // typing into the combo box changes nothing
        .then(look)
        .select(1500, 2)
        .check(1516, 1)
        .check(1539, 1)
        .check(1539, 0)
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(names, (std::vector<std::string>{"cam1", "cam2", "cam3"}));
    EXPECT_EQ(boxes, (std::vector<int>{0, 0, 0, 0}));
    // An assertion that stops the test, because the lines below index into shown.
    ASSERT_EQ(shown.size(), 4u);
    // The four looks are on opening, after selecting the second camera, after ticking a box and
    // after typing. The last three all show camera 2: neither the tick nor the typed name moves
    // the selection.
    EXPECT_EQ(shown[0], camera_texts(1, 6));
    EXPECT_EQ(shown[1], camera_texts(2, 6));
    EXPECT_EQ(shown[2], camera_texts(2, 6));
    EXPECT_EQ(shown[3], camera_texts(2, 6));
    EXPECT_EQ(selection, 1) << "the selection stays on the camera ticked";
    using opts = CCameraList::options;
    // Elements not listed are false. Just the tick made on camera 2 is left, and the value set on
    // camera 3 before opening is gone.
    EXPECT_EQ(d.automarking, (opts{false, true}));
    EXPECT_EQ(d.precise_positions, opts{});
    EXPECT_EQ(d.enumeration, opts{});
    // Box 1516 was ticked with the third camera selected, so index 2 is set and the caller's index
    // 0 is cleared.
    EXPECT_EQ(d.distortion, (opts{false, false, true}));
}

TEST_F(Ruzure_CameraDialogs, an_option_shows_again_when_its_camera_is_selected_again) {
    CCameraList d;
    offer(d, {"a", "b"});
    std::vector<std::vector<int>> boxes;
    const auto look = [&](ui::window &) { boxes.push_back(checks(d, {1514, 1515, 1539, 1516})); };
    // Box 1515 is ticked for camera a and 1516 for camera b, with a selection change between them,
    // so a box state carried over from one camera to the other would show.
    script->dialog("Calibration")
        .check(1515, 1)
        .select(1500, 1)
        .then(look)
        .check(1516, 1)
        .select(1500, 0)
        .then(look)
        .select(1500, 1)
        .then(look)
        .cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    // In order: b before its tick is all clear, a shows its 1515 again, and b shows its 1516
    // again.
    EXPECT_EQ(boxes, (std::vector<std::vector<int>>{{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}));
}

// The deformation calculation keeps the caller's distortion and shows it in a
// box the user cannot change.
TEST_F(Ruzure_CameraDialogs, calculation_keeps_the_callers_distortion) {
    CCameraCalc d;
    offer(d, {"left", "right", "top"});
    // Unlike in the calibration dialog, these values are input: they have to survive opening and
    // closing, while automarking is cleared.
    d.distortion = {true, false, true};
    d.automarking = {true, true, true}; // cleared on opening
    std::vector<std::vector<std::string>> shown;
    std::vector<int> distortion;
    // Starts as true so that the step has to run for the later check for false to pass.
    bool enabled = true;
    // Records the files and the distortion box together for the camera selected at that moment.
    const auto look = [&](ui::window &) {
        shown.push_back(texts(d, calc_edits));
        distortion.push_back(d.is_dlg_button_checked(1567));
    };
    // The ignored click happens while the second camera is selected, whose distortion is false;
    // had it counted, index 1 would come back true.
    script->dialog("Deformation Calculation")
        .then([&](ui::window &) { enabled = d.is_item_enabled(1567); })
        .then(look)
        .select(1543, 1)
        .then(look)
        .click(1567) // disabled: the click is ignored
        .select(1543, 2)
        .then(look)
        .check(1565, 1)
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_FALSE(enabled);
    // One value per selected camera, equal to the caller's true, false, true.
    EXPECT_EQ(distortion, (std::vector<int>{1, 0, 1}));
    ASSERT_EQ(shown.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(shown[std::size_t(k)], camera_texts(k + 1, 9)) << k;
    using opts = CCameraCalc::options;
    EXPECT_EQ(d.distortion, (opts{true, false, true}));
    EXPECT_EQ(d.automarking, opts{});
    // Box 1565 was ticked on the third camera, so index 2 alone is set.
    EXPECT_EQ(d.enumeration, (opts{false, false, true}));
}

// Selecting used to find the camera by its name, so a second camera of the
// same name showed the first one's files and options.
TEST_F(Ruzure_CameraDialogs, regression_cameras_of_one_name_each_show_their_own) {
    CCameraCalc d;
    offer(d, {"left", "left"});
    // The two cameras differ in distortion and in their file names, so it can be seen which one is
    // shown in spite of the equal names.
    d.distortion = {false, true};
    std::vector<std::string> files;
    int distortion = -1, automarking = -1;
    script->dialog("Deformation Calculation")
        .select(1543, 1)
        .check(1561, 1)
        .then([&](ui::window &) {
            files = texts(d, calc_edits);
            distortion = d.is_dlg_button_checked(1567);
            automarking = d.is_dlg_button_checked(1561);
        })
        .ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(files, camera_texts(2, 9));
    EXPECT_EQ(distortion, 1);
    EXPECT_EQ(automarking, 1);
    // The tick is stored by position: it lands on the second camera and leaves the first one
    // clear.
    EXPECT_EQ(d.automarking, (CCameraCalc::options{false, true}));

    // show_camera by name still takes the first of that name.
    CCameraCalc again;
    offer(again, {"left", "left"});
    script->dialog("Deformation Calculation")
        .select(1543, 1)
        .then([&](ui::window &) {
            // The second camera is selected at this point, so seeing the files of camera 1 proves
            // that the lookup by name moved the display. files still held those of camera 2 from
            // the dialog before.
            again.show_camera("left");
            files = texts(again, calc_edits);
        })
        .cancel();
    again.do_modal();
    EXPECT_EQ(files, camera_texts(1, 9));
}

// Each button runs its parameter dialog inside; what it stores is all it does.
TEST_F(Ruzure_CameraDialogs, the_buttons_open_the_parameter_dialogs) {
    // One row per button: the caption of the outer dialog and its button, the caption of the
    // dialog that opens with the edit to fill, and the section and key where the answer must be
    // stored.
    struct Case {
        const char *caption;
        int button;
        const char *dialog;
        int edit;
        const char *section, *key;
    };
    const Case cases[] = {
        {"Calibration", 1517, "Auto Marker Search", 1522, "Automarq", "m_bmr"},
        {"Calibration", 1518, "Precise Calculation Of Marker Positions", 1534, "ReviseMarkerd",
         "m_bmr"},
        {"Calibration", 1540, "Enumeration", 1531, "Enumd", "m_box"},
        {"Deformation Calculation", 1562, "Auto Marker Search", 1522, "Automarq", "m_bmr"},
        {"Deformation Calculation", 1564, "Precise Calculation Of Marker Positions", 1534,
         "ReviseMarkerd", "m_bmr"},
        {"Deformation Calculation", 1566, "Enumeration", 1531, "Enumd", "m_box"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + std::to_string(c.button));
        CCameraList list;
        CCameraCalc calc;
        offer(list, {"one"});
        offer(calc, {"one"});
        // The cast gives both branches the common base type that the conditional needs. Comparing
        // with a std::string compares the text, where two char pointers would compare addresses.
        ui::dialog &d =
            c.caption == std::string("Calibration") ? static_cast<ui::dialog &>(list) : calc;
        // Both answers are queued before do_modal(), since the inner dialog opens while the click
        // of the outer one is still being handled.
        script->dialog(c.caption).click(c.button).cancel();
        script->dialog(c.dialog).set(c.edit, "7").ok();
        // The outer dialog is cancelled and the 7 is stored all the same: OK in the inner dialog
        // saves by itself.
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_EQ(stored(c.section, c.key), "7");
        // Both captions lead to the same keys, such as m_bmr in Automarq, so a 7 left behind would
        // let a later row pass without storing anything.
        forget_settings();
    }
}

// The text form of a script reaches the nested dialog: the calibration
// dialog's button opens the search, whose answer stores the radius.
TEST_F(Ruzure_CameraDialogs, a_text_script_answers_the_nested_dialog) {
    constexpr int run_calibration = 33100;
    ui::frame_window frame(100);
    ASSERT_TRUE(frame.load_frame());
    // The script's command line needs a main window to go to; the handler registered below then
    // runs the dialog.
    ui::set_main_window(&frame);
    int result = 0;
    // The handler builds its dialog when the command arrives and hands the result out through the
    // captured local.
    frame.on_command(run_calibration, [&] {
        CCameraList d;
        offer(d, {"cal1", "cal2"});
        result = d.do_modal();
    });
    ui::script_file file;
    ui::script_failure failure;
    // The answers for both dialogs stand before the command that opens them, because the command
    // does not return until the dialogs are closed.
    ASSERT_TRUE(ui::parse_script("dialog Calibration\n"
                                 "  click 1517\n"
                                 "  ok\n"
                                 "dialog Auto Marker Search\n"
                                 "  set 1522 4\n"
                                 "  ok\n"
                                 "command 33100\n",
                                 home / "run.txt", file, failure))
        << ui::failure_line("run.txt", failure);
    std::vector<std::string> reports;
    ui::script_hooks hooks;
    // Collects the lines reported during the run, so that a failure prints them.
    hooks.report = [&](const std::string &line) { reports.push_back(line); };
    EXPECT_TRUE(ui::run_script(file, hooks)) << testing::PrintToString(reports);
    // The frame is a local of this test, so the global pointer to it is cleared before the frame
    // goes.
    ui::set_main_window(nullptr);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(stored("Automarq", "m_bmr"), "4");
    // th_rel was not set by the script, yet it is stored: OK writes the other fields of the search
    // dialog too, not just the edited one.
    EXPECT_EQ(stored("Automarq", "th_rel"), "1");
}

} // namespace
