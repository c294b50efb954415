// Runs under Xvfb: the faces-size dialog laid out and used through its FLTK
// widgets, its picture saved.
#include "klaro/dlg_edit_destruct.h"

#include "api/settings.h"
#include "shown_checks.h"

#include <gtest/gtest.h>

namespace {

struct run {
    dlgEditDestruct *d = nullptr;
    tarnis_test::shown_look look;
};

void drive(void *data) {
    auto *r = static_cast<run *>(data);
    r->look = tarnis_test::look_at(*r->d, "klaro_destruct_mesh");
    ui::fltk::widget(*r->d, dlgEditDestruct::IDC_QUADRILATERALS)->do_callback();
    ui::fltk::widget(*r->d, ui::IDOK)->do_callback();
}

TEST(Klaro_Shown, destruct_mesh_dialog_with_fltk) {
    tarnis_test::shown_home shown;
    dlgEditDestruct d;
    run r;
    r.d = &d;
    tarnis_test::expect_shown_ok(d, drive, r);
    EXPECT_EQ(d.faces_size, 4);
    EXPECT_EQ(read_int_setting("DestructMesh", "FacesSize", 0), 4);
    ui::stop();
}

} // namespace
