// Runs under Xvfb: the image chooser's simple combo box, its list always shown.
#include "tarnis/dialogs/image_chooser.h"

#include "shown_checks.h"
#include "tarnis_fixtures.h"

#include "api/images_list.h"
#include "ui/fltk_backend.h"
#include "ui/framework.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Group.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the chooser with real widgets and works it from a timer. The test arms pick_second before
// do_modal, which blocks until the dialog ends; the callback records the rows and the selection,
// picks another row and presses OK. chooser_run carries the dialog pointer in and the findings
// out.
struct chooser_run {
    dlgViewImage *d = nullptr;
    tarnis_test::shown_look look;
    std::vector<std::string> rows;
    int selected = 0;
};

// The list of the simple combo box is there without opening it; picking its
// second line is what OK takes.
void pick_second(void *data) {
    auto *r = static_cast<chooser_run *>(data);
    r->look = tarnis_test::look_at(*r->d, "image_chooser");
    auto *box = static_cast<Fl_Group *>(ui::fltk::widget(*r->d, 1446));
    Fl_Browser *list = nullptr;
    for (int i = 0; i < box->children(); ++i)
        if (auto *b = dynamic_cast<Fl_Browser *>(box->child(i)))
            list = b;
    if (list && list->visible_r()) {
        // Fl_Browser counts its lines from 1: image 0 shows as value 1, and value(2) picks image
        // 1. Setting the value in code doesn't run the callback, so the code calls it.
        for (int i = 1; i <= list->size(); ++i)
            r->rows.push_back(list->text(i));
        r->selected = list->value();
        list->value(2);
        list->do_callback();
    }
    ui::fltk::widget(*r->d, ui::IDOK)->do_callback();
}

TEST(Tarnis_ImageChooserShown, chooser_list_always_shown) {
    ui::start(ui::backend_kind::fltk);
    qor::imagesList images;
    tarnis_test::fill_list(images, {{3, 2}, {3, 2}});
    images.select(0);
    dlgViewImage d(&images);
    chooser_run r;
    r.d = &d;
    Fl::add_timeout(0.3, pick_second, &r);
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(r.look.faults.empty()) << r.look.faults.front();
    EXPECT_TRUE(r.look.drawn);
    EXPECT_EQ(r.rows, (std::vector<std::string>{"a  -  a.imp", "b  -  b.imp"}));
    EXPECT_EQ(r.selected, 1);
    EXPECT_EQ(images.current_index(), 1);
    ui::stop();
}

} // namespace
