#pragma once

// The image program started headless with its view at a known size, and images
// made in code shown in it.
#include "pictra/image_app.h"
#include "pictra/image_doc.h"
#include "pictra/image_view.h"
#include "pictra/view_settings.h"

#include "api/image.h"
#include "daxo/images.h"
#include "ui/dc.h"
#include "ui/frame.h"
#include "ui/window.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace pictra_test {

// An nx x ny image of the data store `name`, all values `value`, no background,
// every pixel in the ROI.
inline std::unique_ptr<qor::image> make_image(int nx, int ny, const std::string& name,
                                              float value = 0.0f) {
    auto im = std::make_unique<qor::image>();
    im->recreate(nx, ny);
    im->data().name = name;
    im->fill_data(value);
    return im;
}

// Nothing outside the framework: no plug-ins, no log change, no owner window.
inline void quiet_services(ImageApp& app, const std::string& program_folder) {
    app.services.set_interactive = [](bool) {};
    app.services.set_log_threshold = [](int) {};
    app.services.register_plugins = [](const char*, const char*) {};
    app.services.set_owner_window = [](ui::window*) {};
    app.services.program_folder = program_folder;
}

// The program run headless with quiet services; its document.
inline ImageDoc* run_headless(ImageApp& app, const std::string& program_folder) {
    quiet_services(app, program_folder);
    std::string name = "Pictra", headless = "--headless";
    char* argv[] = {name.data(), headless.data(), nullptr};
    app.run(2, argv);
    return dynamic_cast<ImageDoc*>(app.get_doc_template()->get_document());
}

struct view_fixture : testing::Test {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;
    qor::imagesList& list = qor::get_images();
    ImageApp app;
    ImageDoc* doc = nullptr;
    ui::frame_window* frame = nullptr;
    ImageView* view = nullptr;

    view_fixture() {
        list.clear();
        view_decorations() = {};
        page_margins() = {};
        doc = run_headless(app, home.path() + "/");
        frame = dynamic_cast<ui::frame_window*>(ui::main_window());
        view = frame ? dynamic_cast<ImageView*>(frame->get_active_view()) : nullptr;
    }
    ~view_fixture() override {
        list.clear();
        view_decorations() = {};
        page_margins() = {};
    }

    // Appends the image, makes it current and shows it whole.
    qor::image* show(std::unique_ptr<qor::image> im) {
        qor::image* p = list.add(im.release(), false);
        list.select_last();
        doc->build_display_bitmap(p->nx, p->ny, true);
        doc->refresh_display();
        return p;
    }
    void size_view(int width, int height, ImageView* v = nullptr) {
        (v ? v : view)->place({0, 0, width, height});
    }
    // One screen drawing of the view at its size (the layout follows it).
    void draw(ImageView* v = nullptr) {
        ImageView& target = v ? *v : *view;
        const ui::size s = target.client_size();
        ui::image_dc dc(s.cx, s.cy, ui::dc::kind::screen);
        target.on_draw(dc);
    }
    void mouse(ui::mouse_kind kind, ui::point pt, unsigned flags = 0) {
        view->user_mouse({kind, flags, pt, 0});
    }
    // Left button down, a move and up; keys: MK_SHIFT, MK_CONTROL or 0.
    void drag(ui::point from, ui::point to, unsigned keys = 0) {
        mouse(ui::mouse_kind::left_down, from, ui::MK_LBUTTON | keys);
        mouse(ui::mouse_kind::move, to, ui::MK_LBUTTON | keys);
        mouse(ui::mouse_kind::left_up, to, keys);
    }
    void command(int id) { frame->user_command(id); }
};

} // namespace pictra_test
