// The four entries that run one dialog and one routine.
#include "dialog_fixture.h"
#include "entry_scenes.h"

#include "qor/marker_detection.h"
#include "qor/processing_entries.h"
#include "qor/self_illumination.h"
#include "step_dialogs.h"

#include "algorithms/camera/filter_image.h"
#include "algorithms/camera/resect_image.h"
#include "api/settings.h"
#include "ui/cursor.h"

#include <memory>

using ui::IDCANCEL;
using ui::IDOK;

namespace {

using Qor_Entries = qor_test::dialog_test;

// The pixels are laid out row by row, so one vector comparison checks every value exactly, and an
// image with another pixel count differs too.
std::vector<float> pixels(const qor::image &im) {
    std::vector<float> out;
    for (int y = 0; y < im.ny; ++y)
        for (int x = 0; x < im.nx; ++x)
            out.push_back(im.data_const()(x, y));
    return out;
}

// Coordinates are kept in list order, so two runs agree only if they found the same places in the
// same order.
std::vector<std::pair<double, double>> positions(const qor::image &im) {
    std::vector<std::pair<double, double>> out;
    for (const auto &m : im.markers.markers)
        out.emplace_back(m.x, m.y);
    return out;
}

TEST_F(Qor_Entries, cancel_changes_and_writes_nothing) {
    std::unique_ptr<qor::image> im(qor_test::dotted_image(30, 20, "img", {{8, 8}, {20, 10}}));
    const std::vector<float> before = pixels(*im);
    qor::field_data<double> data;
    qor_test::facing_plates(data.master, {"f"});
    data.function_name = "f";
    // The script is queued before the entry opens its dialog, and the edit made before cancel()
    // gives the entry something that it must discard.
    script->dialog("Automark").set(2002, "4").cancel();
    ext_automark_image(*im);
    script->dialog("Filter/Threshold").select(2072, 1).cancel();
    ext_filter_image(*im);
    script->dialog("Self Illumination").set(2025, "0.5").cancel();
    ext_self_illumination(data);
    EXPECT_EQ(pixels(*im), before);
    EXPECT_EQ(im->markers.size(), 0);
    EXPECT_LT(data.master.field_index("f_si"), 0);
    EXPECT_TRUE(nothing_stored());
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

// Each entry runs on one of two equal inputs, and the routine runs directly on the other with its
// options spelled out. The results agree when the dialog values reached the options they belong
// to.
TEST_F(Qor_Entries, ok_runs_the_routine_with_the_dialog_values) {
    const std::vector<std::pair<int, int>> dots{{8, 8}, {20, 10}, {5, 16}};
    std::unique_ptr<qor::image> im(qor_test::dotted_image(30, 20, "img", dots));
    std::unique_ptr<qor::image> expected(qor_test::dotted_image(30, 20, "img", dots));
    script->dialog("Automark").set(2002, "4").set(2003, "2");
    ext_automark_image(*im);
    qor::automark_options a;
    a.markers_width = 4;
    a.knife_level = 2;
    detect_markers(*expected, a);
    // Two empty lists would also compare equal, so the count is checked first.
    EXPECT_GE(im->markers.size(), 3);
    EXPECT_EQ(positions(*im), positions(*expected));

    std::unique_ptr<qor::image> f(qor_test::random_image(17, 11, "f", 3));
    std::unique_ptr<qor::image> g(qor_test::random_image(17, 11, "f", 3));
    script->dialog("Filter/Threshold").select(2072, 2).set(2058, "5").set(2061, "120");
    ext_filter_image(*f);
    qor::filter_options o;
    o.method_id = 2;
    o.dx = 5;
    o.max_f = 120;
    filter_image(*g, o);
    EXPECT_EQ(pixels(*f), pixels(*g));
    // A third image from the same seed keeps the unfiltered pixels. Without it, two images that no
    // filter had touched would pass the comparison above.
    const std::unique_ptr<qor::image> untouched(qor_test::random_image(17, 11, "f", 3));
    EXPECT_NE(pixels(*f), pixels(*untouched));

    qor::field_data<double> data;
    qor_test::facing_plates(data.master, {"f"});
    data.function_name = "f";
    qor::field_data<double> direct;
    qor_test::facing_plates(direct.master, {"f"});
    script->dialog("Self Illumination").set(2025, "0.5");
    ext_self_illumination(data);
    self_illumination_correction(direct.master, "f", 0.5, false);
    const std::vector<double> si = qor_test::field_values(data.master, "f_si");
    EXPECT_EQ(si, qor_test::field_values(direct.master, "f_si"));
    // The size check rules out two results that are equal because both are empty.
    ASSERT_EQ(si.size(), 8u);
    EXPECT_NE(si, qor_test::field_values(data.master, "f"));
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

TEST_F(Qor_Entries, resect_image_uses_the_edited_camera_copy) {
    write_int_setting("Resect", "resect_markers", 0);
    // A static member outlives each test, so it is set here; the button has to be there for the
    // script to click 2013.
    dlgResect::hide_camera_button = false;
    std::vector<double> edited, expected;
    camera_test::camera_scene scene{8, 5};
    {
        qor_test::resection_data r;
        std::unique_ptr<qor::image> im(r.seen("wind_on_sens"));
        // A plain pointer into im, which stays the owner; im is declared after r and is therefore
        // destroyed before it.
        r.fd.resected_image = im.get();
        qor::cameraFeatures camera = r.scene.camera;
        camera.cx = 500; // every node would land elsewhere
        // The camera dialog opens from inside the Resect dialog, so both scripts and the answer
        // are queued before the single call below.
        script->dialog("Resect").click(2013);
        script->dialog("Camera Features").set(2075, "1010.25");
        script->answer(ui::IDYES); // the resection's report
        ext_resect_image(r.fd, camera);
        EXPECT_EQ(camera.cx, 500);
        edited = qor_test::field_values(r.fd.master, "wind_on_sens");
    }
    // The first pass, with 1010.25, fills expected; the second, with 500, has to give another
    // field. This shows that cx matters for these nodes, so the match below tells the typed value
    // from the passed one.
    for (double cx : {1010.25, 500.0}) {
        qor_test::resection_data r;
        std::unique_ptr<qor::image> im(r.seen("wind_on_sens"));
        r.fd.resected_image = im.get();
        qor::resect_options o;
        o.resect_method = 1;
        o.camera = r.scene.camera;
        o.camera.cx = cx;
        ASSERT_TRUE(ResectImage(r.fd, o, false));
        if (expected.empty())
            expected = qor_test::field_values(r.fd.master, "wind_on_sens");
        else
            EXPECT_NE(expected, qor_test::field_values(r.fd.master, "wind_on_sens"));
    }
    ASSERT_EQ(edited.size(), 15u);
    EXPECT_EQ(edited, expected);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

TEST_F(Qor_Entries, resect_image_failing_removes_the_wait_cursor) {
    qor_test::resection_data r;
    std::unique_ptr<qor::image> im(r.seen("wind_on_sens", false)); // no markers: fails
    r.fd.resected_image = im.get();
    write_int_setting("Resect", "resect_markers", 0);
    // With no cancel() the script accepts the dialog, so the failure comes from the resection and
    // not from the dialog.
    script->dialog("Resect");
    ext_resect_image(r.fd, r.scene.camera);
    EXPECT_LT(r.fd.master.field_index("wind_on_sens"), 0);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

} // namespace
