/*
 * Drives the camera features dialog through a headless script and checks what it leaves in the
 * camera model, the camera file name and the files on disk. Each test queues its steps and the
 * answers to nested file or message boxes first, then opens the dialog with run(), which plays
 * them. The controls are addressed by number: 1085 reads a camera file, 1081 writes one, 1084
 * shows the camera file and 1083 the flat file. The last test sets a flag for the whole process,
 * so the order of the tests matters.
 */
#include "kel/camera_features_dialog.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include "api/camera_features.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The camera, its file name, the project path and the read-only flag are the dialog's inputs. A
// test changes them before run() and looks at camera and camera_file afterwards for the results.
class Kel_CameraFeatures : public ::testing::Test {
protected:
    void SetUp() override {
        fs::current_path(dir.path());
        fs::create_directories(dir / "cams");
        // Only the folder of this path matters to the tests; the project file itself is not
        // created.
        project = dir / "p.kel";
        camera.camera_ID = "A";
        camera.camera_name = "Cam A";
        camera.default_length_unit = "mm";
        camera.focus = 25;
        camera.ncx = 1024;
    }
    // Builds a new dialog for each call, so nothing but the fixture's own members carries over
    // from one run to the next. The script must be queued before, as do_modal() returns only when
    // the dialog has ended.
    int run() {
        dlgCameraFeatures d(camera, camera_file, project, read_only);
        return d.do_modal();
    }

    varnok_test::temp_folder dir;
    varnok_test::current_folder_guard keep;
    varnok_test::ui_script script;
    qor::cameraFeatures camera;
    std::string camera_file;
    std::string project;
    bool read_only = false;
};

TEST_F(Kel_CameraFeatures, fields_go_straight_into_the_model) {
    // Filled while the dialog is open and before anything is typed, so it holds the texts made
    // from the model, such as 25 for the focus.
    std::map<int, std::string> shown;
    script->dialog("Camera Features")
        .then([&](ui::window& w) {
            auto& d = static_cast<ui::dialog&>(w);
            for (int id : {1080, 1021, 1069, 1020, 1065, 1084, 1083})
                shown[id] = d.get_item_text(id);
            // The file name and the length unit are shown but cannot be typed over; the write
            // button is available.
            EXPECT_FALSE(d.is_item_enabled(1084));
            EXPECT_FALSE(d.is_item_enabled(1069));
            EXPECT_TRUE(d.is_item_enabled(1081));
        })
        .type(1080, "B")
        .type(1021, "Cam B")
        .type(1020, "35.5")
        .type(1086, "-0.25")
        .type(1087, "1e-06")
        .type(1063, "0.0074")
        .type(1064, "0.0075")
        .type(1065, "2048")
        .type(1066, "1536")
        .type(1067, "2040")
        .type(1068, "1530")
        .type(1024, "1020.5")
        .type(1025, "765.25")
        .ok();
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_EQ(shown[1080], "A");
    EXPECT_EQ(shown[1021], "Cam A");
    EXPECT_EQ(shown[1069], "mm");
    EXPECT_EQ(shown[1020], "25");
    EXPECT_EQ(shown[1065], "1024");
    EXPECT_EQ(shown[1084], "");
    EXPECT_EQ(shown[1083], "");
    EXPECT_EQ(camera.camera_ID, "B");
    EXPECT_EQ(camera.camera_name, "Cam B");
    EXPECT_EQ(camera.default_length_unit, "mm");
    // Exact comparison: the typed text must reach the model as the very double the literal gives,
    // with no rounding on the way, down to 1e-06.
    EXPECT_EQ(camera.focus, 35.5);
    EXPECT_EQ(camera.a2, -0.25);
    EXPECT_EQ(camera.a4, 1e-06);
    EXPECT_EQ(camera.dx, 0.0074);
    EXPECT_EQ(camera.dy, 0.0075);
    EXPECT_EQ(camera.ncx, 2048);
    EXPECT_EQ(camera.ncy, 1536);
    EXPECT_EQ(camera.nfx, 2040);
    EXPECT_EQ(camera.nfy, 1530);
    EXPECT_EQ(camera.cx, 1020.5);
    EXPECT_EQ(camera.cy, 765.25);
}

TEST_F(Kel_CameraFeatures, read_starts_in_the_project_folder_and_a_cancel_keeps_the_name) {
    // The file box opened by the click is cancelled, and the dialog is then closed with OK, which
    // must not take up anything from the cancelled choice.
    script->dialog("Camera Features").click(1085).ok();
    script->file_cancel();
    EXPECT_EQ(run(), ui::IDOK);
    const ui::shown_record& f = script.shown().at(0);
    EXPECT_EQ(f.kind, ui::shown_kind::file);
    EXPECT_EQ(f.name, "Open");
    EXPECT_EQ(f.folder, dir.path());
    EXPECT_EQ(f.file_name, "*.cam");
    ASSERT_EQ(f.filters.size(), 1u);
    EXPECT_EQ(f.filters[0].label, "Camera Features Files (*.cam)");
    EXPECT_EQ(camera_file, ""); // the pattern never becomes the name
    EXPECT_EQ(camera.camera_ID, "A");
}

TEST_F(Kel_CameraFeatures, files_show_relative_to_their_naming_files) {
    // Two different bases are in use. The camera file is shown relative to the project folder, as
    // cams/c.cam, and the flat file relative to the folder of the camera file, as plain flat.imp.
    camera_file = dir / "cams/c.cam";
    camera.flat_file = dir / "cams/flat.imp";
    std::string this_file, flat;
    script->dialog("Camera Features")
        .then([&](ui::window& w) {
            this_file = static_cast<ui::dialog&>(w).get_item_text(1084);
            flat = static_cast<ui::dialog&>(w).get_item_text(1083);
        })
        .ok();
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_EQ(this_file, "cams/c.cam");
    EXPECT_EQ(flat, "flat.imp");
    EXPECT_EQ(camera.flat_file, dir / "cams/flat.imp"); // OK alone keeps the file

    camera_file = "cams/c.cam"; // held relative to the project, as a read leaves it
    // Moves the current folder away, so a relative name can only resolve through the project. From
    // the folder cams, ../flat2.imp then leads to flat2.imp next to the project.
    fs::current_path("/");
    script->dialog("Camera Features").type(1083, "../flat2.imp").ok();
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_EQ(camera.flat_file, dir / "flat2.imp");

    camera_file.clear(); // no camera file: the project's folder
    script->dialog("Camera Features").type(1083, "flat3.imp").ok();
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_EQ(camera.flat_file, dir / "flat3.imp");
}

TEST_F(Kel_CameraFeatures, cancel_after_read_restores_the_texts_but_keeps_the_numbers) {
    // Differs from the fixture's camera in both texts and numbers, so the checks can tell which
    // values came from the file.
    qor::cameraFeatures stored;
    stored.camera_ID = "B";
    stored.camera_name = "Cam B";
    stored.default_length_unit = "cm";
    stored.focus = 50;
    stored.ncx = 2048;
    stored.flat_file = dir / "cams/flat.imp";
    ASSERT_TRUE(write_camera_file(dir / "cams/b.cam", stored));
    camera_file = dir / "a.cam";
    camera.flat_file = dir / "old_flat.imp";
    std::string read_id, read_file;
    script->dialog("Camera Features")
        .click(1085)
        .then([&](ui::window& w) {
            read_id = static_cast<ui::dialog&>(w).get_item_text(1080);
            read_file = static_cast<ui::dialog&>(w).get_item_text(1084);
        })
        .cancel();
    script->file({dir / "cams/b.cam"});
    EXPECT_EQ(run(), ui::IDCANCEL);
    // The file box proposes the current camera file by its bare name.
    EXPECT_EQ(script.shown().at(0).file_name, "a.cam");
    EXPECT_EQ(read_id, "B");
    EXPECT_EQ(read_file, "cams/b.cam");
    // The camera file name, ID, name, unit and flat file return to their values from before the
    // read.
    EXPECT_EQ(camera_file, dir / "a.cam");
    EXPECT_EQ(camera.camera_ID, "A");
    EXPECT_EQ(camera.camera_name, "Cam A");
    EXPECT_EQ(camera.default_length_unit, "mm");
    EXPECT_EQ(camera.flat_file, dir / "old_flat.imp");
    // The focus and pixel count of the file that was read remain, though the dialog was cancelled.
    // A caller that needs the old numbers has to keep its own copy.
    EXPECT_EQ(camera.focus, 50);
    EXPECT_EQ(camera.ncx, 2048);
}

TEST_F(Kel_CameraFeatures, write_stores_the_fields_first) {
    // The typed W and 12 have to reach the camera before the file is written, or the file would
    // hold the old A and 25.
    script->dialog("Camera Features").type(1080, "W").type(1020, "12").click(1081).ok();
    script->file({dir / "cams/w.cam"});
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_EQ(script.shown().at(0).name, "Save As");
    EXPECT_EQ(camera_file, dir / "cams/w.cam");
    qor::cameraFeatures written;
    read_camera_file(dir / "cams/w.cam", written);
    EXPECT_EQ(written.camera_ID, "W");
    EXPECT_EQ(written.focus, 12);
}

TEST_F(Kel_CameraFeatures, numbers_out_of_range_are_refused) {
    // An OK with a value out of range brings a message and leaves the dialog open, so the script
    // can correct the field and go on. A focus of 150 exceeds 100 and a count of 5000 exceeds
    // 4096, while 4096 itself is accepted.
    script->dialog("Camera Features")
        .set(1020, "150")
        .ok()
        .then([](ui::window& w) { EXPECT_FALSE(static_cast<ui::dialog&>(w).ended()); })
        .set(1020, "50")
        .set(1065, "5000")
        .ok()
        .set(1065, "4096")
        .ok();
    // The answers are listed in the order in which the two messages appear.
    script->answer(ui::IDOK, "Please enter a number between 0 and 100.");
    script->answer(ui::IDOK, "Please enter an integer between 0 and 4096.");
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_EQ(camera.focus, 50);
    EXPECT_EQ(camera.ncx, 4096);
}

TEST_F(Kel_CameraFeatures, read_only_disables_every_field_and_both_buttons) {
    read_only = true;
    std::vector<int> enabled;
    script->dialog("Camera Features")
        .then([&](ui::window& w) {
            // Labels are passed over, since they are no input whether enabled or not. What remains
            // must be OK and Cancel alone.
            for (const auto& c : static_cast<ui::dialog&>(w).controls())
                if (c->enabled() && c->kind() != ui::control_kind::static_text)
                    enabled.push_back(c->id());
        })
        .ok();
    const qor::cameraFeatures before = camera;
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_EQ(enabled, (std::vector<int>{ui::IDOK, ui::IDCANCEL}));
    EXPECT_EQ(camera.camera_ID, before.camera_ID);
    EXPECT_EQ(camera.focus, before.focus);
}

// Last: the flag lasts for the process.
TEST_F(Kel_CameraFeatures, after_read_only_every_dialog_disables_write) {
    // Called on the class, not on a dialog: the fixture's own flag is still false here, yet the
    // write button is disabled. Reading stays possible, unlike with the flag given to the
    // constructor.
    dlgCameraFeatures::read_only();
    bool write_enabled = true, read_enabled = false;
    script->dialog("Camera Features")
        .then([&](ui::window& w) {
            write_enabled = static_cast<ui::dialog&>(w).is_item_enabled(1081);
            read_enabled = static_cast<ui::dialog&>(w).is_item_enabled(1085);
        })
        .ok();
    EXPECT_EQ(run(), ui::IDOK);
    EXPECT_FALSE(write_enabled);
    EXPECT_TRUE(read_enabled);
}

} // namespace
