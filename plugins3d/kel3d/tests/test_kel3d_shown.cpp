// Runs under Xvfb: "Make Field P Options" and "Initialize Dress Options" laid
// out and accepted through their FLTK widgets, their pictures saved.
#include "field_fixture.h"
#include "kel3d/dlg_dress.h"
#include "kel3d/dlg_make_p.h"

#include "api/image.h"
#include "kel/kel_globals.h"
#include "shown_checks.h"

#include <gtest/gtest.h>

namespace {

using namespace field_fixture;

// Carries the dialog into the drive callback and its look back out. It holds a bare pointer, so
// the dialog has to outlive it.
struct run {
    ui::dialog *d = nullptr;
    const char *name = "";
    tarnis_test::shown_look look;
};

// Passed as a plain function with a void pointer, which has to be a run. The look is taken first,
// while the dialog is still open, because the OK callback may end it.
void drive(void *data) {
    auto *r = static_cast<run *>(data);
    r->look = tarnis_test::look_at(*r->d, r->name);
    ui::fltk::widget(*r->d, ui::IDOK)->do_callback();
}

TEST(Kel3d_Shown, make_field_p_and_dress_dialogs_with_fltk) {
    tarnis_test::shown_home shown;
    clear_kel();
    // Inside the edits' range, and a paint that needs no message.
    get_flow().t_unit = "c";
    get_flow().wind_off_t = get_flow().wind_on_t = 20;
    get_flow().wind_off_p = get_flow().static_p = get_flow().dynamic_p = 1;
    get_paint().gamma[1][0] = 1;
    families_guard families{{"*Base*", true}};
    qor::field_data<double> data;
    plane(data.master, 0, 3, 3, V(), V(1, 0, 0), V(0, 1, 0));
    // Nine values fit the 3 x 3 nodes of block 0.
    for (const char *name : {"wind_on_sens", "wind_off_sens"})
        set_values(data.master, add_scalar(data.master, name), 0, std::vector<double>(9, 100));

    kel3d::dlgMakeP make(data);
    run r{&make, "kel3d_make_field_p"};
    tarnis_test::expect_shown_ok(make, drive, r);
    EXPECT_GE(data.master.field_index("Cp"), 0);

    qor::imagesList list(true);
    qor::image *img = list.add(new qor::image(8, 6), false);
    img->data().name = "photo";
    kel3d::dress_options &record = kel3d::dress_record();
    // The record points at the local list and data, so it is emptied at the end of the test,
    // before they go out of scope.
    record = {false, false, &list, &data, nullptr};
    kel3d::dlgDress dress(record);
    run s{&dress, "kel3d_dress"};
    tarnis_test::expect_shown_ok(dress, drive, s);
    // Accepting the dialog hands over the very image in the list, not a copy.
    EXPECT_EQ(data.resected_image, img);
    record = {};
    ui::stop();
}

} // namespace
