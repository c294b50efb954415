// The option and step dialogs: settings, ranges, enabling rules and sub-dialogs.
#include "dialog_fixture.h"
#include "step_dialogs.h"

#include "api/settings.h"

#include <functional>
#include <memory>

using ui::IDCANCEL;
using ui::IDOK;

namespace {

using qor_test::dialog_test;
using Qor_Dialogs = dialog_test;

// dlgMakeField keeps references to its image list and field data, so these empty ones live at
// namespace scope and outlast every dialog the table makes.
qor::imagesList no_images;
qor::field_data<double> no_field;

// One row of the table that settings_table plays through. It holds a factory and not a dialog,
// because each stage needs a new dialog that reads the store afresh.
struct settings_case {
    std::function<std::unique_ptr<ui::dialog>()> make;
    std::string section;
    std::vector<std::string> defaults; // written by OK on a fresh store, in order
    std::function<void(ui::dialog_entry &)> edit;
    std::string edited_line;                 // a line of the section after the edit
    std::function<bool(ui::dialog &)> shows; // the next dialog shows the edit
    int bad_id = 0;                          // an out-of-range entry, 0: none
    std::string bad_text, bad_message;
};

// Serves the dialogs that can be made without arguments; dlgMakeField needs its references and has
// a lambda of its own in the table.
template <class D> std::function<std::unique_ptr<ui::dialog>()> make() {
    return [] { return std::make_unique<D>(); };
}

std::vector<settings_case> settings_cases() {
    // Compares the text of the edit box, which has a decimal point, whereas the settings file
    // holds a decimal comma: 0.25 typed into a box is stored as knife_level=0,25.
    auto text_is = [](int id, std::string t) {
        return [id, t](ui::dialog &d) { return d.get_item_text(id) == t; };
    };
    // Serves radio buttons and check boxes alike; state is 1 for ticked and 0 for clear.
    auto checked = [](int id, int state) {
        return [id, state](ui::dialog &d) { return d.is_dlg_button_checked(id) == state; };
    };
    // Automark has two rows, so that both of its ranges and its shape radio are covered. The
    // second row leaves the defaults empty because the first has already compared them. Rows with
    // bad_id 0 have no refused entry to try.
    return {
        {make<dlgAutomark>(),
         "Automark",
         {"markers_shape=1", "markers_width=6", "knife_level=6", "fix_first=0"},
         [](ui::dialog_entry &e) { e.set(2002, "12").set(2003, "0.25"); },
         "knife_level=0,25",
         text_is(2002, "12"),
         2002,
         "25",
         "Please enter an integer between 2 and 24."},
        {make<dlgAutomark>(),
         "Automark",
         {},
         [](ui::dialog_entry &e) { e.click(2000); },
         "markers_shape=0",
         checked(2000, 1),
         2003,
         "0.001",
         "Please enter a number between 0.01 and 100."},
        {make<dlgConnect>(),
         "Connect",
         {"connect_method=1", "connect_box_size=24", "fix_first=0", "alignment_order=3"},
         [](ui::dialog_entry &e) { e.click(2052).set(2012, "40"); },
         "alignment_order=-1",
         checked(2052, 1),
         2012,
         "1",
         "Please enter an integer between 2 and 128."},
        {make<dlgResect>(),
         "Resect",
         {"resect_method=1", "resect_markers=2", "mfc_optimize=0"},
         [](ui::dialog_entry &e) { e.click(2005).check(2034, 1); },
         "mfc_optimize=1",
         checked(2005, 1),
         0,
         "",
         ""},
        {make<dlgResectTestData>(),
         "ResectTestData",
         {"wind_off_refe_enable=1", "wind_on_refe_enable=1", "wind_off_p_enable=1",
          "wind_on_p_enable=1", "wind_off_t_enable=1", "wind_on_t_enable=1", "automark_enable=1",
          "dark_subtraction_enable=1", "flat_field_correction_enable=1",
          "distortion_correction_enable=1", "verbose=1"},
         [](ui::dialog_entry &e) { e.check(2015, 0); },
         "wind_on_refe_enable=0",
         checked(2015, 0),
         0,
         "",
         ""},
        {[] {
             // The name has to be set before the dialog opens, since it is part of the section:
             // "MakeField" and "Cp" give "MakeFieldCp".
             auto d = std::make_unique<dlgMakeField>(no_images, no_field);
             d->field_name = "Cp";
             return d;
         },
         "MakeFieldCp",
         {"dark_subtraction_enable=0", "flat_field_correction_enable=0", "automark_enable=0",
          "fillup_markers_enable=0", "filtering_enable=0", "distortion_correction_enable=0",
          "alignment_enable=0", "final_filtering_enable=0", "resect_enable=0", "verbose=1"},
         [](ui::dialog_entry &e) { e.check(2037, 1).check(2071, 0); },
         "filtering_enable=1",
         checked(2037, 1),
         0,
         "",
         ""},
        {make<dlgSelfIllumination>(),
         "SelfIllumination",
         {"reflection_ratio=1", "check_visibility=0"},
         [](ui::dialog_entry &e) { e.set(2025, "0.375"); },
         "reflection_ratio=0,375",
         text_is(2025, "0.375"),
         2025,
         "2",
         "Please enter a number between 0 and 1."},
        {make<dlgSelfIlluminationTestData>(),
         "SelfIlluminationTestData",
         {"wind_off_refe_enable=1", "wind_on_refe_enable=1", "wind_off_p_enable=1",
          "wind_on_p_enable=1", "wind_off_t_enable=1", "wind_on_t_enable=1"},
         [](ui::dialog_entry &e) { e.check(2032, 0); },
         "wind_on_t_enable=0",
         checked(2032, 0),
         0,
         "",
         ""},
        {make<dlgFilter>(),
         "Filter",
         {"dx=3", "dy=3", "min_f=-10000000", "max_f=10000000", "darning=0", "threshold=10",
          "count=1", "method_id=0"},
         [](ui::dialog_entry &e) { e.select(2072, 3).set(2060, "-2.5"); },
         "min_f=-2,5",
         text_is(2060, "-2.5"),
         2063,
         "11",
         "Please enter an integer between 1 and 10."},
        {make<dlgConvert>(),
         "ConvertCp",
         {"field_idx=0", "threshold=0", "min_f=-5", "max_f=5"},
         [](ui::dialog_entry &e) { e.check(2068, 1).set(2060, "0.1234567890123456"); },
         "min_f=0,1234567890123456",
         checked(2068, 1),
         2061,
         "2e9",
         "Please enter a number between -1e+09 and 1e+09."},
    };
}

// Every dialog on a fresh store: OK writes the defaults in order; an accepted
// edit is written and shown by the next dialog; Cancel and a refused entry
// write nothing.
TEST_F(Qor_Dialogs, settings_table) {
    for (const settings_case &c : settings_cases()) {
        SCOPED_TRACE(c.section + " " + c.edited_line);
        // Each row starts from an empty store. Otherwise the second Automark row would open with
        // the knife level that the first one saved.
        std::filesystem::remove(home / "settings.ini");
        {
            auto d = c.make();
            // do_modal returns only when the dialog has closed, so the steps are queued beforehand
            // under the caption of the dialog they are meant for.
            script->dialog(d->get_template().caption).ok();
            ASSERT_EQ(d->do_modal(), IDOK);
            if (!c.defaults.empty()) {
                EXPECT_EQ(stored_lines(c.section), c.defaults);
            }
        }
        {
            auto d = c.make();
            // None of the edits presses a button, yet IDOK is expected: a script entry that names
            // no closing button ends with OK.
            c.edit(script->dialog(d->get_template().caption));
            ASSERT_EQ(d->do_modal(), IDOK);
            const auto lines = stored_lines(c.section);
            // Looks for the one edited line only, so a row need not repeat the whole section.
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.edited_line), lines.end());
        }
        // Taken after the accepted edit; the cancelled and the refused stage below must both leave
        // the file exactly like this.
        const std::string before = settings_text();
        {
            auto d = c.make();
            // Starts as false so that the test also fails if the callback is never reached.
            bool shown = false;
            script->dialog(d->get_template().caption)
                .then([&](ui::window &) { shown = c.shows(*d); })
                .cancel();
            EXPECT_EQ(d->do_modal(), IDCANCEL);
            EXPECT_TRUE(shown);
        }
        if (c.bad_id) {
            auto d = c.make();
            bool open = false;
            // OK is pressed on the bad entry, the message is answered, and the next step then
            // notes whether the dialog is still running. A refused OK has to leave it open, which
            // is why the script must close it itself.
            script->dialog(d->get_template().caption)
                .set(c.bad_id, c.bad_text)
                .ok()
                .then([&](ui::window &) { open = d->running(); })
                .escape(); // Cancel would leave the refused edit first
            // Expects the exact range message, so the limits in the table are tested along with
            // the refusal.
            script->answer(IDOK, c.bad_message);
            EXPECT_EQ(d->do_modal(), IDCANCEL);
            EXPECT_TRUE(open);
        }
        EXPECT_EQ(settings_text(), before);
    }
}

// Covers which boxes each filter method enables, then how the plain "Filter" section and a
// suffixed one are kept apart.
TEST_F(Qor_Dialogs, filter_enabling_and_plain_section) {
    dlgFilter d;
    std::vector<std::vector<bool>> enabled; // dx, dy, darning, repeat, threshold per method
    auto record = [&](ui::window &) {
        std::vector<bool> e;
        for (int id : {2058, 2059, 2062, 2063, 2073})
            e.push_back(d.is_item_enabled(id));
        enabled.push_back(e);
    };
    // The first record is taken before any selection and shows method 0, the default; the loop
    // adds methods 1 to 4, which gives the five rows compared below.
    ui::dialog_entry &e = script->dialog("Filter/Threshold").then(record);
    for (int m = 1; m < 5; ++m)
        e.select(2072, m).then(record);
    // The method has been changed by now, so the empty store afterwards shows that Cancel drops
    // the change.
    e.select(2072, 4).cancel();
    EXPECT_EQ(d.do_modal(), IDCANCEL);
    // Columns follow the id list in record. Method 0 needs none of the boxes, methods 1, 2 and 4
    // use the first four, and only method 3 also enables the threshold.
    const std::vector<std::vector<bool>> expected{{false, false, false, false, false},
                                                  {true, true, true, true, false},
                                                  {true, true, true, true, false},
                                                  {true, true, true, true, true},
                                                  {true, true, true, true, false}};
    EXPECT_EQ(enabled, expected);
    EXPECT_TRUE(nothing_stored());

    // Suffixed sections are for owners; the dialog's own opening reads "Filter".
    write_int_setting("Filter_fo", "dx", 7);
    // The two sections get different values, so the number in the box tells which was read: 5 from
    // "Filter", while 7 appears only after the explicit get_settings with "_fo".
    write_int_setting("Filter", "dx", 5);
    dlgFilter shown;
    std::string dx;
    script->dialog("Filter/Threshold").then([&](ui::window &) { dx = shown.get_item_text(2058); });
    EXPECT_EQ(shown.do_modal(), IDOK);
    EXPECT_EQ(dx, "5");
    shown.get_settings("_fo");
    EXPECT_EQ(shown.dx, 7);
    qor::filter_options o;
    o.count = 4;
    // Only count was changed in o, but the whole set is taken over: method_id becomes 1, the value
    // o was created with.
    shown.set_options(o);
    EXPECT_EQ(shown.count, 4);
    EXPECT_EQ(shown.method_id, 1);
}

// Walks through the limit checks that run when a box loses focus. The minimum is set to 5, equal
// to the default maximum, and is pulled back to 4.99999. The maximum is then set to 4, below that
// minimum, and is pushed up to 5. Choosing the other field at the end replaces both limits with
// 0.01 and 100.
TEST_F(Qor_Dialogs, convert_limits_and_threshold_box) {
    dlgConvert d;
    std::vector<std::string> limits;
    // Both start with the opposite of the expected value, so a callback that does not run cannot
    // pass unnoticed.
    bool min_enabled_before = true, min_enabled_after = false;
    script->dialog("Convert")
        .then([&](ui::window &) { min_enabled_before = d.is_item_enabled(2060); })
        .check(2068, 1)
        .then([&](ui::window &) { min_enabled_after = d.is_item_enabled(2060); })
        .set(2060, "5")
        .focus(2061) // leaving the minimum
        .then([&](ui::window &) { limits.push_back(d.get_item_text(2060)); })
        .set(2061, "4")
        .focus(2060) // leaving the maximum
        .then([&](ui::window &) { limits.push_back(d.get_item_text(2061)); })
        .select(2057, 1)
        .then([&](ui::window &) {
            limits.push_back(d.get_item_text(2060));
            limits.push_back(d.get_item_text(2061));
        })
        .ok();
    // The answers are queued in the order in which the messages come up: leaving the minimum
    // first, then leaving the maximum.
    script->answer(IDOK, "Min has to be smaller then Max");
    script->answer(IDOK, "Max has to be greater then Min");
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_FALSE(min_enabled_before);
    EXPECT_TRUE(min_enabled_after);
    EXPECT_EQ(limits, (std::vector<std::string>{"4.99999", "5", "0.01", "100"}));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Min has to be smaller then Max",
                                                    "Max has to be greater then Min"}));
    EXPECT_TRUE(d.threshold);
    EXPECT_EQ(d.field_idx, 1);
    // The limits set by the field choice are what gets stored, not the ones corrected before it.
    EXPECT_EQ(stored_lines("ConvertCp"),
              (std::vector<std::string>{"field_idx=1", "threshold=1", "min_f=0,01", "max_f=100"}));
}

// A stored order that matches no radio button must survive an untouched OK instead of being
// replaced by some default.
TEST_F(Qor_Dialogs, connect_order_outside_the_radios) {
    write_int_setting("Connect", "alignment_order", 7);
    std::vector<int> checks;
    {
        dlgConnect d;
        script->dialog("Align Images").then([&](ui::window &) {
            for (int id = 2052; id <= 2056; ++id)
                checks.push_back(d.is_dlg_button_checked(id));
        });
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_EQ(d.alignment_order, 7);
    }
    // With 7 in the store none of the five buttons is ticked, so OK has no choice to read from
    // them and keeps the number.
    EXPECT_EQ(checks, std::vector<int>(5, 0));
    EXPECT_EQ(read_int_setting("Connect", "alignment_order", 0), 7);
    // This dialog opens on the stored 7 again; a click on the first button is enough to turn it
    // into -1.
    dlgConnect d;
    script->dialog("Align Images").click(2052);
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(d.alignment_order, -1);
}

// Plays the dialog first without an image marker file and with the camera button shown, then with
// the file and the button hidden.
TEST_F(Qor_Dialogs, resect_markers_camera_button_and_connect_section) {
    get_kel().image_mark_file.clear();
    // The flag is shared by the whole process and settings_table may already have set it, so the
    // test cannot rely on its initial value.
    dlgResect::hide_camera_button = false;
    {
        dlgResect d;
        std::vector<int> state;
        script->dialog("Resect").then([&](ui::window &) {
            state = {d.is_dlg_button_checked(2007), d.is_item_enabled(2008),
                     d.is_item_enabled(2009), d.is_item_enabled(2046), d.is_item_visible(2013)};
        });
        EXPECT_EQ(d.do_modal(), IDOK);
        // Without the marker file the first marker choice is ticked, the other two and the 2046
        // button are disabled, and the camera button is visible.
        EXPECT_EQ(state, (std::vector<int>{1, 0, 0, 0, 1}));
        // The default is 2, but that choice is not available here, so OK yields 0.
        EXPECT_EQ(d.resect_markers, 0);
    }
    qor_test::full_project();
    { dlgResectTestData made; }
    {
        dlgResect d;
        bool camera_visible = true;
        script->dialog("Resect")
            .then([&](ui::window &) { camera_visible = d.is_item_visible(2013); })
            .click(2009)
            .click(2046);
        // Clicking 2046 opens this sub-dialog while "Resect" is still running, so its steps have
        // to be queued before do_modal as well.
        script->dialog("Align Images").set(2012, "33");
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_FALSE(camera_visible);
        // The box size reaches the options that the resection itself takes, besides the stored
        // section checked below.
        EXPECT_EQ(d.connect.connect_box_size, 33);
    }
    EXPECT_EQ(read_int_setting("Connect_resect", "connect_box_size", 0), 33);
    // Tests that run later should find the button shown again.
    dlgResect::hide_camera_button = false;
}

// The dialog works on a caller's record instead of the settings store, so both a refused and an
// accepted OK are judged by the record.
TEST_F(Qor_Dialogs, camera_features_edit_the_record_on_ok_only) {
    qor::cameraFeatures camera;
    camera.default_length_unit = "mm";
    camera.focus = 12;
    {
        dlgCamera d(camera);
        script->dialog("Camera Features")
            .set(2074, "50")
            .set(2083, "m")
            .set(2079, "5000")
            .ok()
            .cancel();
        // 5000 is beyond the limit of 4096. The focus typed before it is valid, but must not reach
        // the record either, so the check of the entries has to be complete before anything is
        // copied.
        script->answer(IDOK, "Please enter an integer between 0 and 4096.");
        EXPECT_EQ(d.do_modal(), IDCANCEL);
    }
    EXPECT_EQ(camera.focus, 12); // a refused OK leaves nothing behind
    dlgCamera d(camera);
    script->dialog("Camera Features").set(2074, "50").set(2083, "m").set(2085, "-0.5");
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(camera.focus, 50);
    EXPECT_EQ(camera.a2, -0.5);
    // The "m" entered in 2083 was accepted with this OK, but it leaves the record's default unit
    // alone.
    EXPECT_EQ(camera.default_length_unit, "mm");
    EXPECT_TRUE(nothing_stored());
}

// Checks that stored ticks give way when their input is missing, and that sub-dialog options go to
// the owner's section as well as the plain one.
TEST_F(Qor_Dialogs, make_field_availability_and_option_sections) {
    qor::imagesList images;
    // Both flat fields are present but only three dark frames: "wind_on_dark_sens" is left out on
    // purpose, to make dark subtraction unavailable.
    for (const char *name : {"wind_off_dark_refe", "wind_on_dark_refe", "wind_off_dark_sens",
                             "flat_refe", "flat_sens"}) {
        auto *im = new qor::image(2, 2);
        im->data().name = name;
        images.add(im, false);
    }
    // Three steps are stored as enabled, so a clear box below comes from the missing input and not
    // from the default of 0.
    write_int_setting("MakeFieldCp", "dark_subtraction_enable", 1);
    write_int_setting("MakeFieldCp", "flat_field_correction_enable", 1);
    write_int_setting("MakeFieldCp", "resect_enable", 1);
    write_int_setting("Filter_fo", "dx", 9);
    qor::field_data<double> data;
    dlgMakeField d(images, data);
    d.field_name = "Cp";
    std::vector<int> state;
    std::string fresh_dx;
    script->dialog("Make Field P")
        .then([&](ui::window &) {
            state = {d.is_item_enabled(2021),      d.is_dlg_button_checked(2021),
                     d.is_item_enabled(2022),      d.is_dlg_button_checked(2022),
                     d.is_item_enabled(2042),      d.is_item_enabled(2025),
                     d.is_dlg_button_checked(2042)};
        })
        .click(2046)
        .click(2044)
        .then([&](ui::window &) { state.push_back(d.focus_item()); });
    script->dialog("Align Images").set(2012, "16");
    script->dialog("Filter/Threshold")
        .select(2072, 2)
        .then([&](ui::window &w) { fresh_dx = static_cast<ui::dialog &>(w).get_item_text(2058); })
        .set(2063, "3");
    EXPECT_EQ(d.do_modal(), IDOK);
    // Dark subtraction (2021) is disabled and cleared in spite of its stored 1, flat-field
    // correction (2022) keeps its tick, and 2042 and 2025 are off with the empty field data. The
    // last entry is the focus, which rests on OK once the sub-dialogs have closed.
    EXPECT_EQ(state, (std::vector<int>{0, 0, 1, 1, 0, 0, 0, IDOK}));
    EXPECT_EQ(read_int_setting("Connect_make_field", "connect_box_size", 0), 16);
    // The sub-dialog's OK writes its plain section too, so the last choice is also what a
    // separately opened "Align Images" would start from.
    EXPECT_EQ(read_int_setting("Connect", "connect_box_size", 0), 16);
    EXPECT_EQ(read_int_setting("Filter_fo", "count", 0), 3);
    // The filter opened with the 9 from "Filter_fo", the owner's section, although a dialog opened
    // by itself reads "Filter".
    EXPECT_EQ(fresh_dx, "9");
    EXPECT_EQ(read_int_setting("Filter_fo", "dx", 0), 9);
    EXPECT_EQ(read_int_setting("Filter", "count", 0), 3);
    EXPECT_EQ(d.filter_dlg.count, 3);
    EXPECT_EQ(d.connect_dlg.connect_box_size, 16);
}

} // namespace
