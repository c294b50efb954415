// Runs under Xvfb for the fltk backend's font metrics, while the program itself
// runs headless with a sample project open: every command of its menus, the
// operations of the plug-ins in the build's program folder among them, runs
// once over small images (image choosers accepted, every other dialog's buttons
// pressed and the dialog cancelled); the processing library's entries run too
// and the project library's dialogs and sheet pages are made. Every template a
// dialog was made from must then show its labels whole.
#include "pictra/image_app.h"
#include "pictra/image_doc.h"
#include "pictra/resources.h"

#include "api/camera_features.h"
#include "api/generic_error.h"
#include "api/image.h"
#include "daxo/images.h"
#include "kel/camera_features_dialog.h"
#include "kel/files_list_dialog.h"
#include "kel/folder_dialog.h"
#include "kel/kel_data_sheet.h"
#include "kel/paint_features_dialog.h"
#include "kel/project_api.h"
#include "qor/processing_entries.h"
#include "ui/command.h"
#include "ui/dialog.h"
#include "ui/fltk_backend.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include "ui/script.h"
#include "varnok_test/app_run.h"
#include "varnok_test/temp_folder.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>
// After the test framework: the X headers define None, Bool and the like.
#include <FL/x.H>

namespace {

// Commands that end the program, print, or ask for help outside it.
const std::set<int> left_out = {ui::ID_APP_EXIT,
                                ui::ID_FILE_PRINT,
                                ui::ID_FILE_PRINT_DIRECT,
                                ui::ID_FILE_PRINT_PREVIEW,
                                ui::ID_HELP_FINDER,
                                ui::ID_CONTEXT_HELP,
                                ui::ID_HELP};

void commands_of(const ui::menu &m, std::vector<int> &ids) {
    for (const auto &it : m.items()) {
        if (it.popup)
            commands_of(*it.popup, ids);
        else if (!it.separator() && it.id > 0 && !left_out.count(it.id) &&
                 (it.id < ui::ID_FILE_MRU_FILE1 || it.id > ui::ID_FILE_MRU_FILE1 + 15))
            ids.push_back(it.id);
    }
}

// A 48 x 32 image with a slope of values, six markers, a background strip at
// the left and a ROI without the bottom rows.
qor::image *fresh_image() {
    auto *im = new qor::image();
    im->recreate(48, 32);
    im->data().name = "Pressure";
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            im->data()(x, y) = float(x + 2 * y);
            im->bkgr()(x, y) = x < 4;
            im->roi()(x, y) = y >= 3;
        }
    for (int k = 0; k < 6; ++k)
        im->markers.add_xy(8 + 12 * (k % 3), 10 + 12 * (k / 3), true, k + 1);
    return im;
}

// The command of a menu item by its text, 0 when none.
int command_named(const ui::menu &m, const std::string &text) {
    for (const auto &it : m.items()) {
        if (it.popup) {
            if (int id = command_named(*it.popup, text))
                return id;
        } else if (it.text == text) {
            return it.id;
        }
    }
    return 0;
}

int depth = 0;

// A dialog seen: an image chooser is accepted, so the operation goes on to its
// own dialog; any other has its buttons pressed (the dialogs they open are seen
// the same way) and is then cancelled by the script.
void press_buttons(ui::window &w) {
    auto *d = dynamic_cast<ui::dialog *>(&w);
    if (d && d->get_template().caption == "Image") {
        d->send_command(ui::IDOK);
        return;
    }
    if (!d || depth >= 2)
        return;
    ++depth;
    for (const auto &c : d->get_template().controls)
        if (c.kind == ui::control_kind::button && c.id != ui::IDOK && c.id != ui::IDCANCEL &&
            c.id != ui::IDHELP && d->item(c.id) && d->is_item_enabled(c.id))
            d->user_click(c.id);
    --depth;
}

void expect_dialogs(ui::script &s, int count) {
    for (int i = 0; i < count; ++i)
        s.dialog("").then(press_buttons).cancel();
}

TEST(Pictra_DialogLayout, every_dialog_made_shows_its_labels_whole) {
    fl_open_display();
    ASSERT_NE(fl_display, nullptr);
    varnok_test::temp_folder home, work;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::current_folder_guard keep;
    std::filesystem::current_path(work.path());
    ui::start(ui::backend_kind::headless);
    ui::script &s = ui::headless_script();
    s.clear();
    s.set_in_order(false);
    s.set_failure_handler([](const std::string &) {});
    qor::imagesList &list = qor::get_images();
    list.clear();
    std::vector<qor::image> opened; // the project's images, put back for each command
    {
        ImageApp app;
        app.services.set_owner_window = [](ui::window *) {};
        varnok_test::run_app(app, "Pictra", {"--headless"});
        auto *frame = dynamic_cast<ui::frame_window *>(ui::main_window());
        ASSERT_NE(frame, nullptr);
        auto *doc = dynamic_cast<ImageDoc *>(app.get_doc_template()->get_document());
        ASSERT_NE(doc, nullptr);
        // A project open, for the measurement's commands.
        const std::string make_sample = std::string(VARNOK_BIN_DIR) + "/make_sample " +
                                        work.path() + "/sample --size 64 >/dev/null";
        ASSERT_EQ(std::system(make_sample.c_str()), 0);
        const int open_project = command_named(*frame->get_menu(), "# Open Project...");
        ASSERT_NE(open_project, 0);
        s.file({work / "sample/sample.kel"});
        frame->user_command(open_project);
        s.clear();
        for (int i = 0; i < list.count(); ++i)
            opened.push_back(*list.at(i));

        std::vector<int> ids;
        commands_of(*frame->get_menu(), ids);
        EXPECT_GT(ids.size(), 100u) << "the plug-ins' operations are in the menus";
        for (int id : ids) {
            SCOPED_TRACE(id);
            if (id == open_project)
                continue; // cancelled, it would close the project
            list.clear();
            for (const qor::image &im : opened)
                list.add(new qor::image(im), false);
            list.add(fresh_image(), false);
            list.add(fresh_image(), false);
            list.select_last();
            doc->build_display_bitmap(48, 32, true);
            doc->refresh_display();
            expect_dialogs(s, 40);
            frame->user_command(id);
            s.clear();
            if (!ui::main_window())
                break; // a command closed the program
        }
        // In no menu: its dialog comes by the command alone.
        expect_dialogs(s, 4);
        frame->user_command(pictra::ID_PYTHON);
        s.clear();
        if (ui::main_window())
            ui::main_window()->destroy_window();
    }
    list.clear();
    {
        // The processing library's entries, each opening its dialogs.
        std::unique_ptr<qor::image> kept(fresh_image());
        qor::image &im = *kept;
        qor::field_data<double> data;
        bool verbose = false;
        for (const qor::image &o : opened)
            list.add(new qor::image(o), false);
        list.add(fresh_image(), false);
        const qor::cameraFeatures camera;
        const std::function<void()> entries[] = {
            [&] { ext_automark_image(im); },
            [&] { ext_filter_image(im); },
            [&] { ext_make_p(list, data, verbose); },
            [&] { ext_resect_image(data, camera); },
            [&] { ext_resect_test_data(list, data); },
            [&] { ext_self_illumination(data); },
            [&] { ext_self_illumination_test_data(data); },
        };
        for (const auto &entry : entries) {
            expect_dialogs(s, 20);
            try {
                entry();
            } catch (const qor::GenericError &) {
            } catch (const std::exception &) {
            }
            s.clear();
        }
        list.clear();
    }
    {
        qor::cameraFeatures camera;
        qor::paintFeatures paint;
        std::string camera_file, paint_file;
        dlgCameraFeatures camera_dialog(camera, camera_file, "", false);
        dlgPaintFeatures paint_dialog(paint, paint_file, "", false);
        dlgFilesList files;
        dlgFolder folder;
        // The open project's sheet, modeless: its pages are made as they are shown.
        kel_property_sheet(0, false, true);
        dlgKelDataSheet &sheet = kel_data_sheet();
        for (int i = 0; i < sheet.get_page_count(); ++i)
            sheet.set_active_page(i);
        EXPECT_EQ(sheet.get_page_count(), 6);
        sheet.destroy_window();
        s.clear();
    }

    const std::vector<ui::dialog_template> made = ui::made_templates();
    EXPECT_GE(made.size(), 80u) << "every dialog of the suite was made: 82 when this was written";
    for (const auto &t : made)
        EXPECT_EQ(ui::fltk::clipped_labels(t), std::vector<std::string>{}) << t.caption;
    ui::stop();
}

} // namespace
