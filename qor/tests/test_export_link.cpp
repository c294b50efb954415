// Built against the shared library alone: every exported entry is bound by its
// name, and the four plain entries run under the headless backend.
#include "qor/dlg_filter.h"
#include "qor/field_features.h"
#include "qor/processing_entries.h"
#include "qor/viewing_prefs.h"

#include "daxo/settings.h"
#include "ui/data_exchange.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// The dialog's members, called by their qualified names so that each binds to
// the library's symbol.
struct filter_probe : dlgFilter {
    void all() {
        dlgFilter::set_options(qor::filter_options{});
        dlgFilter::get_settings("_link");
        dlgFilter::write_settings("_link");
        dlgFilter::enable_dlg_items();
        dlgFilter::on_change_method();
        ui::data_exchange dx(*this, false);
        dlgFilter::do_data_exchange(dx);
        // The branch never runs; it only has the compiler check both calls against the
        // declarations of the class.
        if (false) {
            dlgFilter::on_init_dialog();
            dlgFilter::on_ok();
        }
    }
};

TEST(Qor_ExportLink, every_export_binds_by_name) {
    // The folder and the variable come first, since the settings calls further down must go to the
    // temporary home.
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;

    // The signatures differ, so each address is cast to one common pointer type. The pointers are
    // only compared with null; calling through them would be undefined.
    void (*entries[])() = {
        reinterpret_cast<void (*)()>(&ext_automark_image),
        reinterpret_cast<void (*)()>(&ext_filter_image),
        reinterpret_cast<void (*)()>(&ext_make_p),
        reinterpret_cast<void (*)()>(&ext_resect_image),
        reinterpret_cast<void (*)()>(&ext_resect_test_data),
        reinterpret_cast<void (*)()>(&ext_self_illumination),
        reinterpret_cast<void (*)()>(&ext_self_illumination_test_data),
        reinterpret_cast<void (*)()>(&field_features),
        reinterpret_cast<void (*)()>(&get_viewing_prefs),
        reinterpret_cast<void (*)()>(&set_viewing_prefs),
    };
    for (auto *f : entries)
        EXPECT_NE(f, nullptr);
    {
        // Both ways to construct the dialog are used, and typeid needs the type information of the
        // class as well.
        dlgFilter with_parent(nullptr), plain;
        EXPECT_EQ(typeid(with_parent), typeid(dlgFilter));
        EXPECT_EQ(plain.method_id, 0);
    }
    filter_probe probe;
    probe.all();
    // The section is "Filter" plus the suffix that all() passed to write_settings, and the
    // fallback "absent" would reveal a key that was not written.
    EXPECT_EQ(qor::reg_get_string("Filter_link", "method_id", "absent"), "1");

    qor::field_viewing<double> view;
    set_viewing_prefs("Link", view);
    get_viewing_prefs("Link", view);

    qor::image img(8, 6);
    img.fill_background(false);
    img.fill_roi(true);
    img.fill_data(5);
    // One pixel stands above the maximum of 7 typed below while the others, at 5, stay under it,
    // so 9 has to come out as 7.
    img.data()(3, 3) = 9;
    script->dialog("Automark").cancel();
    ext_automark_image(img);
    script->dialog("Filter/Threshold").set(2061, "7");
    ext_filter_image(img);
    EXPECT_EQ(img.data()(3, 3), 7); // clipped at the accepted maximum
    qor::field_data<double> data;
    // The data is empty from here on, so both dialogs are cancelled and the entries need neither
    // an image nor a field.
    script->dialog("Resect").cancel();
    ext_resect_image(data, qor::cameraFeatures{});
    script->dialog("Self Illumination").cancel();
    ext_self_illumination(data);
}

} // namespace
