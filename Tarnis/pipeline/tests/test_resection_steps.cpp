/*
 * Checks how the resection steps turn the dialog's values into options, and when the dialog is
 * shown, reused or skipped. The action over the source images asks until one dialog is confirmed
 * and then uses that answer for the images left, while a single-image call with asking off reads
 * the stored settings instead. The test images lack the data for a resection, so an attempt that
 * gets past its settings ends in the "not full" box, and resected_image in the shared field data
 * tells which image was reached.
 */
#include "tarnis/pipeline/resection_steps.h"

#include "tarnis/dialogs/resection_dialog.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "pipeline_fixtures.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

namespace {

using Tarnis_ResectionSteps = tarnis_test::pipeline_test;

const std::string resection = "Resection Methods ";
const std::string not_full = "Resection Data is NOT full!";

} // namespace

TEST_F(Tarnis_ResectionSteps, option_mapping) {
    get_refe_cam().default_length_unit = "mm";
    get_refe_cam().focus = 17;
    get_sens_cam().focus = 35;
    struct row {
        int pow, mall, fix, win, type, opt;
        int order, fix_first, box;
    };
    // The box size is twice m_win plus one: 9 gives 19, 1 gives 3, 99 gives 199. The powers 0, 3
    // and 6 give the orders 0, 1 and 2, while 10 and also the unlisted 4 give 3. With m_mall set
    // the power and m_fix no longer count: the last row has 6 and 2 but expects order -1 and
    // fix_first 4.
    const row rows[] = {
        {0, 0, 2, 9, 0, 1, 0, 2, 19},  {3, 0, 0, 1, 1, 0, 1, 0, 3},
        {6, 0, 1, 9, 0, 1, 2, 1, 19},  {10, 0, 3, 99, 0, 1, 3, 3, 199},
        {4, 0, 0, 9, 0, 1, 3, 0, 19},  {6, 1, 2, 9, 0, 1, -1, 4, 19},
    };
    for (const row &r : rows) {
        CdlgResect d;
        d.m_pow = r.pow;
        d.m_mall = r.mall;
        d.m_fix = r.fix;
        d.m_win = r.win;
        d.m_resect_type = r.type;
        d.m_opt = r.opt;
        const qor::resect_options o = resection_options(d);
        EXPECT_EQ(o.connect.alignment_order, r.order) << r.pow;
        EXPECT_EQ(o.connect.fix_first, r.fix_first) << r.pow;
        EXPECT_EQ(o.connect.connect_box_size, r.box) << r.pow;
        EXPECT_EQ(o.connect.connect_method, 1);
        EXPECT_EQ(o.resect_markers, 2);
        EXPECT_EQ(o.resect_method, r.type);
        EXPECT_EQ(o.mfc_optimize, r.opt != 0);
        EXPECT_EQ(o.camera.focus, 17) << "the reference camera, also for sensitive images";
    }
}

TEST_F(Tarnis_ResectionSteps, dialog_once_cancel_asks_again_incomplete_data) {
    qor::imagesList list;
    tarnis_test::add_images(list, {"wind_off_sens", "wind_on_sens", "wind_off_refe",
                                   "wind_on_refe", "Pressure"});
    get_refe_cam().default_length_unit = "mm";
    // Four source images are in the list. The first one's dialog is cancelled, the second one's is
    // confirmed and serves the third and fourth too, which leaves three "not full" boxes.
    script->dialog(resection).cancel();
    script->dialog(resection).ok();
    for (int k = 0; k < 3; ++k)
        script->answer(ui::IDOK, not_full);
    bconvert_resect_images_action(list);
    EXPECT_EQ(messages(), std::vector<std::string>(3, not_full));
    qor::field_data<double> &grid = qor::get_field_data();
    EXPECT_EQ(grid.resected_image, tarnis::project_image(list, "wind_on_refe"));
    EXPECT_EQ(grid.features.LengthUnit, "mm");

    script->dialog(resection).ok();
    script->answer(ui::IDOK, not_full);
    // The confirmed dialog does not carry over to another action, so the outputs need one of their
    // own.
    bconvert_resect_outputs_action(list);
    EXPECT_EQ(grid.resected_image, tarnis::project_image(list, "Pressure"));
}

TEST_F(Tarnis_ResectionSteps, remembered_values_out_of_range_are_logged) {
    qor::imagesList list;
    tarnis_test::add_images(list, {"wind_on_sens"});
    CdlgResect stored;
    // A half width of 150 is out of range, and the stored settings must be refused before the
    // image is taken up, so resected_image stays null.
    stored.m_win = 150;
    stored.write_settings();
    bool ask = false;
    varnok_test::log_capture log;
    bconvert_resect_image(*list.current(), ask);
    const std::vector<std::string> w = log.texts(2);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(qor::get_field_data().resected_image, nullptr);
    // Also an error, so that a run without a window fails (it went on).
    ASSERT_EQ(messages().size(), 1u);
    // The logged text has to contain the text of the box, so both tell the same reason.
    EXPECT_NE(w[0].find(messages()[0]), std::string::npos) << w[0];
    EXPECT_EQ(script.shown().back().type & ui::MB_ICONMASK, ui::MB_ICONERROR);
    script->clear_shown();
    // In range: read without showing, then the data check.
    stored.m_win = 12;
    stored.write_settings();
    script->answer(ui::IDOK, not_full);
    bconvert_resect_image(*list.current(), ask);
    EXPECT_EQ(qor::get_field_data().resected_image, list.current());
}
