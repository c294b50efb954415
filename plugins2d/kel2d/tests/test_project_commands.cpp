// The forwarding actions over small projects written with the project
// library's own writers: the plug-in grid, the resection of the current image,
// the current-image commands and the entries that no record uses.
#include "kel2d/project_commands.h"

#include "api/settings.h"
#include "daxo/field_data.h"
#include "kel/kel_globals.h"
#include "kel/project_xml.h"
#include "kel2d_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using project_images_fixture::make_image;
using project_images_fixture::write_imp;
using strings = std::vector<std::string>;

// The question close_data asks; both the refusal and the acceptance below are scripted against
// this exact text.
const char *const close_question = "All data will be removed.\n\nWould you continue?";

// Gives each test an image list of its own, while the kel data, the reference camera and the
// plug-in grid are reached through functions that hand out shared objects.
class Kel2d_ProjectCommands : public kel2d_test::project_test {
  protected:
    // A project of two images and the grid, read back through the Open dialog.
    void open_project() {
        write_imp(dir / "off.imp", "raw", 1);
        write_imp(dir / "on.imp", "raw", 2);
        qor::kelData &k = get_kel_data();
        k.sens_files.wind_off_file = dir / "off.imp";
        k.sens_files.wind_on_file = dir / "on.imp";
        k.mesh_file = dir / "mesh.tgrid";
        write_kel_data(dir / "p.xml");
        // The kel data set above are dropped once p.xml is written, so whatever the tests see
        // afterwards must have come from reading the file.
        project_fixture::reset_project();
        // The file choice has to be queued before open_data, because the Open dialog runs inside
        // that call.
        script->file({dir / "p.xml"});
        kel2d::open_data(list);
    }
    strings names() const {
        strings out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.at(i)->data_const().name);
        return out;
    }
    strings shown_names() {
        strings out;
        for (const ui::shown_record &r : script.shown())
            out.push_back(r.name);
        return out;
    }

    qor::imagesList list{false};
};

TEST_F(Kel2d_ProjectCommands, open_and_close_go_through_the_plugin_grid) {
    // Kept as a reference so that the later checks see what each command does to the plug-in's one
    // grid.
    qor::field_data<double> &grid = kel2d::plugin_grid();
    open_project();
    EXPECT_EQ(names(), (strings{"wind_off_sens", "wind_on_sens"}));
    EXPECT_EQ(grid.master.blocks_number(), 2);
    // The two blocks belong in the plug-in's own grid; the field data behind qor::get_field_data
    // must stay empty.
    EXPECT_EQ(qor::get_field_data().master.blocks_number(), 0);
    EXPECT_FALSE(project_available);

    // The refusal is tried first, while there is still a project to keep: answering No must leave
    // the images, the grid and the kel data as they were.
    script->answer(ui::IDNO, close_question);
    kel2d::close_data(list);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(grid.master.blocks_number(), 2);
    EXPECT_FALSE(empty_kel());

    script->answer(ui::IDYES, close_question);
    kel2d::close_data(list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(grid.master.blocks_number(), 0);
    EXPECT_TRUE(empty_kel());
    EXPECT_TRUE(project_available);
}

TEST_F(Kel2d_ProjectCommands, resect_current_image_hands_the_image_and_the_reference_camera) {
    qor::cameraFeatures &camera = get_refe_cam();
    // The camera is changed through a reference, so the command meets this value when it runs;
    // 321.5 is easy to recognise in the dialog's text.
    camera.cx = 321.5;
    auto other = make_image("other");
    qor::field_data<double> &grid = kel2d::plugin_grid();
    // The resection's own dialog shows the camera it was given, then is cancelled.
    auto resect_cancelled = [&] {
        // Filled by reference from inside the second dialog, because its item 2075 can be read
        // only while the dialog is up. Both dialogs are queued before the command starts, in the
        // order they appear.
        std::string shown_cx;
        script->dialog("Resect").click(2013).cancel();
        script->dialog("Camera Features")
            .then(
                [&](ui::window &w) { shown_cx = static_cast<ui::dialog &>(w).get_item_text(2075); })
            .cancel();
        // An image outside the list is planted first, so a command that failed to set the pointer
        // would leave it pointing at "other" and be noticed.
        grid.resected_image = other.get();
        kel2d::resect_current_image(list);
        return shown_cx;
    };

    // With an empty list the dialog still opens with the reference camera, and the planted image
    // is replaced by null.
    EXPECT_EQ(resect_cancelled(), "321.5");
    EXPECT_EQ(grid.resected_image, nullptr);

    // The first image stays current when the second is added, so the next call must hand over
    // "first"; after select(1) it must hand over the second.
    qor::image *first = list.add(make_image("first").release(), false);
    list.add(make_image("second").release(), false);
    // A second value shows that the camera is taken anew at each call and not remembered from the
    // first one.
    camera.cx = 12.25;
    EXPECT_EQ(resect_cancelled(), "12.25");
    EXPECT_EQ(grid.resected_image, first);
    list.select(1);
    resect_cancelled();
    EXPECT_EQ(grid.resected_image, list.at(1));
    EXPECT_EQ(qor::get_field_data().resected_image, nullptr);
    // Cleared so that the plug-in grid does not go on pointing at an image of this test's list.
    grid.resected_image = nullptr;
}

TEST_F(Kel2d_ProjectCommands, current_image_commands_need_an_image) {
    // A null dialog title marks a command that answers with a message box instead of a dialog.
    struct command_case {
        void (*action)(qor::imagesList &);
        const char *dialog;
    };
    const command_case cases[] = {{kel2d::filter_current_image, "Filter/Threshold"},
                                  {kel2d::automark_current_image, "Automark"},
                                  {kel2d::image_features, nullptr}};
    // With no image each command must return without showing anything, which is why no answer is
    // scripted here.
    for (const command_case &c : cases) {
        c.action(list);
        EXPECT_TRUE(script.shown().empty());
    }
    list.add(make_image("img").release(), false);
    for (const command_case &c : cases) {
        SCOPED_TRACE(c.dialog ? c.dialog : "report");
        // Records of the previous command are dropped, so the count of one below belongs to this
        // command alone.
        script->clear_shown();
        if (c.dialog)
            script->dialog(c.dialog).cancel();
        else
            script->answer(ui::IDOK);
        c.action(list);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].kind,
                  c.dialog ? ui::shown_kind::dialog : ui::shown_kind::message);
    }
}

TEST_F(Kel2d_ProjectCommands, make_p_images_ready_wants_an_open_project_and_four_images) {
    const strings sources{"wind_off_refe", "wind_on_refe", "wind_off_sens", "wind_on_sens"};
    // Rebuilds the list without the named image; an empty name matches none of the sources, so all
    // four go in.
    auto fill = [&](const std::string &absent) {
        list.clear();
        for (const std::string &name : sources)
            if (name != absent)
                list.add(make_image(name).release(), false);
    };
    fill("");
    EXPECT_FALSE(kel2d::make_p_images_ready(list)); // no project
    // A file name in the kel data is enough to count as an open project; this test writes no such
    // file to disk.
    get_kel_data().file = "p.kel";
    EXPECT_TRUE(kel2d::make_p_images_ready(list));
    // Leaves out each source in turn, so that every one of the four is shown to be required.
    for (const std::string &absent : sources) {
        fill(absent);
        EXPECT_FALSE(kel2d::make_p_images_ready(list)) << absent;
    }
}

TEST_F(Kel2d_ProjectCommands, make_p_images_names_the_result_only_when_it_was_made) {
    write_int_setting("MakeFieldCp", "verbose", 0);
    int seed = 1;
    for (const char *name : {"wind_off_sens", "wind_on_sens", "wind_off_refe", "wind_on_refe"}) {
        auto im = make_image(name, 1, 21, 13);
        // A ramp that differs from image to image: the first starts at 50 + 7 = 57, the second at
        // 64, and both rise by 3 per column and 5 per row.
        for (int y = 0; y < im->ny; ++y)
            for (int x = 0; x < im->nx; ++x)
                im->data()(x, y) = float(50 + seed * 7 + x * 3 + y * 5);
        ++seed;
        list.add(im.release(), false);
    }
    list.select(0);
    // Remembered so that a cancelled run, and later the four sources, can be shown to keep this
    // name.
    const std::string unnamed = list.current()->info.name;

    script->dialog("Make Field P").cancel();
    kel2d::make_p_images(list);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.current()->info.name, unnamed);

    // Queued without a cancel, the dialog lets the result be made: it becomes the fifth image, at
    // index 4, and the current one.
    script->dialog("Make Field P");
    kel2d::make_p_images(list);
    ASSERT_EQ(list.count(), 5);
    const qor::image *result = list.current();
    EXPECT_EQ(list.current_index(), 4);
    EXPECT_EQ(result->info.name, "Undefined_file " + result->data_const().name);
    // The name goes to the result alone; the sources all still carry the one they started with.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.at(i)->info.name, unnamed) << i;
}

TEST_F(Kel2d_ProjectCommands, make_t_images_only_says_so) {
    list.add(make_image("T").release(), false);
    kel2d::make_t_images(list);
    // The message is the whole effect: the list keeps its one image and the plug-in grid gains no
    // block.
    EXPECT_EQ(script.messages(), strings{"ext_make_T(images,data)"});
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(kel2d::plugin_grid().master.blocks_number(), 0);
}

} // namespace
