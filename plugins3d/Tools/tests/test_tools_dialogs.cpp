// The dialogs of the loads and of the pressure ports driven by the headless
// script: their controls, settings, files and the commands around them.
#include "tools/airdyn_dlg.h"
#include "tools/pport_dialogs.h"
#include "tools/tools_commands.h"
#include "tools_fixtures.h"

#include "api/marker_files.h"
#include "api/settings.h"
#include "ui/data_exchange.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace tools_test;
using tools::airdyn_dlg;
using tools::PPortDataOut;
using tools::PressPortDlg;
using tools::XyYzZxDlg;

// Common ground of the dialog tests. A test first queues the steps for each dialog in `script`,
// then runs the dialog or command that plays them, and afterwards looks at what was shown, stored
// or written.
struct Tools_Dialog : testing::Test {
    varnok_test::temp_folder home;
    // Must stay below `home`: members are made in this order, and the guard needs the path of the
    // folder.
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;
    shown_families shown;
    // The remembered values live outside the fixture and would pass from one test to the next, so
    // they are reset before and after each.
    Tools_Dialog() { tools::reset_tools_state(); }
    ~Tools_Dialog() override { tools::reset_tools_state(); }

    // The data set of the commands: a unit square with "Cp" = 1.
    void square(qor::field_data<double> &data) {
        plane(data.master, 0, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
        fill(data.master, "Cp", 0, 1);
    }
    // Returns bare names in the order the system lists them, which is not fixed; the callers
    // expect one file at most.
    std::vector<std::string> files(const std::string &folder) {
        std::vector<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        return out;
    }
};

TEST_F(Tools_Dialog, loads_open_with_results_and_keep_the_last_values) {
    script->set_in_order(false);
    master_t m;
    plane(m, 0, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    // With "P" alone the pressure at infinity is needed, so its control must be enabled. Adding
    // "Cp" further down turns it off.
    fill(m, "P", 0, 2);
    bool p_inf_enabled = false;
    std::string closed_cm, body_ca, hinge;
    // The texts are copied out while the dialog is open, before the new values are set, so they
    // show the results it opened with.
    script->dialog("Distributed Loads")
        .then([&](ui::window &w) {
            auto &d = static_cast<ui::dialog &>(w);
            p_inf_enabled = d.is_item_enabled(airdyn_dlg::IDC_P_INF);
            closed_cm = d.get_item_text(airdyn_dlg::IDC_CLOSED_FIRST + 2);
            body_ca = d.get_item_text(airdyn_dlg::IDC_BODY_FIRST);
            hinge = d.get_item_text(airdyn_dlg::IDC_HINGE_MOMENT);
        })
        .set(4012, "7")
        .set(4037, "0")
        .click(airdyn_dlg::IDC_CALCULATE)
        .cancel();
    {
        airdyn_dlg d(m);
        d.do_modal();
        EXPECT_TRUE(std::isinf(d.closed_loop.Cm)); // computed with mach 0 all the same
    }
    EXPECT_TRUE(p_inf_enabled);
    // P = 2, p_inf 1, mach 1: w = (2 - 1) / 0.7
    EXPECT_EQ(closed_cm, "Cm = -1.42857");
    EXPECT_EQ(body_ca, "Ca = 0");
    EXPECT_EQ(hinge, "Ms = 0");
    // The mach of 0 lies below the allowed 1e-10 and gives the range message.
    EXPECT_EQ(script.messages(), std::vector<std::string>{ui::text_number_between(1e-10, 1e10)});
    // The dialog was left with Cancel, yet the values used by Calculate are remembered, even the
    // refused mach.
    EXPECT_EQ(tools::remembered_loads().p_inf, 7);
    EXPECT_EQ(tools::remembered_loads().mach, 0);

    fill(m, "Cp", 0, 1);
    std::string p_inf_text;
    // The hinge text is read after Calculate, since it has to reflect the three values set just
    // before.
    script->dialog("Distributed Loads")
        .then([&](ui::window &w) {
            auto &d = static_cast<ui::dialog &>(w);
            p_inf_enabled = d.is_item_enabled(airdyn_dlg::IDC_P_INF);
            p_inf_text = d.get_item_text(4012);
        })
        .set(4040, "5")
        .set(4043, "5")
        .set(4045, "0")
        .click(airdyn_dlg::IDC_CALCULATE)
        .then([&](ui::window &w) {
            hinge = static_cast<ui::dialog &>(w).get_item_text(airdyn_dlg::IDC_HINGE_MOMENT);
        })
        .cancel();
    airdyn_dlg again(m);
    again.do_modal();
    EXPECT_FALSE(p_inf_enabled);
    // The 7 typed into the first dialog is offered by a new one, although the control is now
    // disabled.
    EXPECT_EQ(p_inf_text, "7");
    EXPECT_EQ(hinge, "Undefined");
}

TEST_F(Tools_Dialog, write_asks_for_the_file_and_writes_the_golden_text) {
    // A reference to the remembered values, from which the dialog of the command starts. They have
    // to be set before the command runs.
    tools::airdyn_par &par = tools::remembered_loads();
    par.mach = 2, par.alpha = 3, par.beta = 2, par.spec_length = 2, par.focus_x = 0.25;
    par.hinge_x2 = 1, par.hinge_z2 = 0;
    qor::field_data<double> data;
    square(data);
    // A folder of its own inside `home`, so that the listing holds nothing but what the save
    // wrote.
    const std::string folder = home / "out";
    std::filesystem::create_directories(folder);

    // A cancelled save writes nothing.
    script->dialog("Distributed Loads").click(airdyn_dlg::IDC_WRITE).cancel();
    script->file_cancel();
    tools::distributed_loads_command(data);
    EXPECT_TRUE(files(folder).empty());

    // Under a locale with a decimal comma the file keeps its points.
    const char *had = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the text returned by setlocale may be overwritten by the next call
    // to it.
    const std::string saved = had ? had : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    script->dialog("Distributed Loads").click(airdyn_dlg::IDC_WRITE).cancel();
    script->file({folder + "/Parameters"});
    tools::distributed_loads_command(data);
    // The locale belongs to the whole process, so it is put back before any check can end the
    // test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The name was given without an extension, and the save adds ".ady".
    EXPECT_EQ(files(folder), std::vector<std::string>{"Parameters.ady"});
    EXPECT_EQ(varnok_test::read_file(folder + "/Parameters.ady"),
              varnok_test::read_file(VARNOK_TEST_DATA "/loads.ady"));
    // The loop below checks nothing if no file dialog was recorded; this flag makes that a
    // failure.
    bool offered = false;
    for (const ui::shown_record &r : script.shown())
        if (r.kind == ui::shown_kind::file) {
            EXPECT_EQ(r.file_name, "Parameters");
            ASSERT_EQ(r.filters.size(), 1u);
            EXPECT_EQ(r.filters[0].label, "Disributed Loads Parmeters (*.ady)");
            EXPECT_EQ(r.filters[0].patterns, std::vector<std::string>{"*.ady"});
            offered = true;
        }
    EXPECT_TRUE(offered);

    // Replacing asks first; a file that cannot be made shows a notice naming
    // it and what stood there stays (here a folder of that name).
    script->set_in_order(false);
    const std::string taken = folder + "/taken.ady";
    // A folder under the chosen name makes the write fail even after the question is answered with
    // Yes.
    std::filesystem::create_directories(taken);
    script->dialog("Distributed Loads").click(airdyn_dlg::IDC_WRITE).cancel();
    script->file({taken});
    script->answer(ui::IDYES);
    tools::distributed_loads_command(data);
    const auto texts = script.messages();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], taken + " already exists.\nReplace it?");
    // Tests that the notice begins with this text; what follows the line break is left open.
    EXPECT_EQ(texts[1].rfind("Cannot write " + taken + "\n", 0), 0u) << texts[1];
    EXPECT_TRUE(std::filesystem::is_directory(taken));
}

TEST_F(Tools_Dialog, undefined_hinge_moment_closes_the_file_with_its_heading) {
    // Both results are as constructed, with nothing computed into them, and the text then ends
    // with the heading and no moment.
    tools::load_results closed, body;
    const std::string text = tools::ady_text(tools::airdyn_par(), closed, body);
    const std::string tail = "Undefined Hinge Moment " + std::string(70, '*') + "\n\n\n";
    // Has to stop the test: with a shorter text the subtraction below would wrap around and substr
    // would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(Tools_Dialog, loads_without_a_pressure_function_show_the_error_and_no_dialog) {
    script->set_in_order(false);
    qor::field_data<double> data;
    plane(data.master, 0, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    // The lower case "cp" does not count as a pressure function, so the names are matched with
    // their case.
    fill(data.master, "cp", 0, 1);
    tools::distributed_loads_command(data);
    // One record in all, so the message came and no dialog was opened before or after it.
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, ui::shown_kind::message);
    EXPECT_EQ(script.shown()[0].text, tools::pressure_name_message);
}

TEST_F(Tools_Dialog, pressure_port_settings_are_stored_only_when_valid) {
    script->set_in_order(false);
    int order_shown = -1;
    std::string deflection_shown;
    // Order 7 is refused and OK leaves the dialog open, which is why the script needs a Cancel to
    // end it and do_modal returns IDCANCEL.
    script->dialog("Pressure ports parameters")
        .then([&](ui::window &w) {
            auto &d = static_cast<ui::dialog &>(w);
            deflection_shown = d.get_item_text(PressPortDlg::IDC_DEFLECTION);
            order_shown = std::stoi(d.get_item_text(PressPortDlg::IDC_ORDER));
        })
        .set(PressPortDlg::IDC_ORDER, "7")
        .ok()
        .cancel();
    PressPortDlg first;
    EXPECT_EQ(first.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(deflection_shown, "0");
    EXPECT_EQ(order_shown, 0);
    // Getting the default back shows that the key was never written.
    EXPECT_EQ(read_string_setting("PressurePort", "Order", "none"), "none");

    script->dialog("Pressure ports parameters")
        .set(PressPortDlg::IDC_ORDER, "2")
        .set(PressPortDlg::IDC_DEFLECTION, "0.25")
        .ok();
    PressPortDlg second;
    EXPECT_EQ(second.do_modal(), ui::IDOK);
    EXPECT_EQ(read_string_setting("PressurePort", "Order", ""), "2");
    // The setting is stored with a decimal comma although the text was entered with a point, so
    // whoever reads it must expect the comma.
    EXPECT_EQ(read_string_setting("PressurePort", "Deflection", ""), "0,25");

    XyYzZxDlg axes;
    int checked = 0;
    // The normal direction is checked at first. Choosing the reverse one makes `normalVisible`
    // false, and OK stores that as "0".
    script->dialog("Active axes for the markers")
        .then([&](ui::window &w) {
            checked = static_cast<ui::dialog &>(w).get_checked_radio_button(XyYzZxDlg::IDC_NORMAL,
                                                                            XyYzZxDlg::IDC_REVERSE);
        })
        .click(XyYzZxDlg::IDC_REVERSE)
        .ok();
    EXPECT_EQ(axes.do_modal(), ui::IDOK);
    EXPECT_EQ(checked, XyYzZxDlg::IDC_NORMAL);
    EXPECT_FALSE(axes.normalVisible);
    EXPECT_EQ(read_string_setting("PressurePort", "normalVisible", ""), "0");
}

TEST_F(Tools_Dialog, browse_offers_markers_files_and_adds_their_extension) {
    script->dialog("Pressure ports parameters").click(PressPortDlg::IDC_BROWSE).ok();
    script->file({home / "ports"});
    PressPortDlg d;
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    // The test never creates this file: the dialog accepts the path as it is, with ".mrk" added.
    EXPECT_EQ(d.markers_file, home / "ports.mrk");
    for (const ui::shown_record &r : script.shown())
        if (r.kind == ui::shown_kind::file) {
            EXPECT_EQ(r.file_name, "Markers");
            ASSERT_EQ(r.filters.size(), 1u);
            EXPECT_EQ(r.filters[0].label, "Markers files (*.mrk)");
        }
}

TEST_F(Tools_Dialog, report_saves_exactly_its_lines) {
    PPortDataOut report;
    report.results.add({1, 2, 3, 1.5, true, 1});
    // These lists run parallel to the markers, so one marker needs one entry in each of the four.
    report.results.ppsp = report.results.ppsp_corr = {1.5f};
    report.results.delta = report.results.delta_corr = {0};
    std::vector<std::string> listed;
    // No OK is queued after Save: the button itself closes the dialog, and do_modal returns IDOK.
    script->dialog("Dialog")
        .then([&](ui::window &w) {
            ui::control *list = static_cast<ui::dialog &>(w).item(PPortDataOut::IDC_LIST);
            for (int k = 0; k < list->count(); ++k)
                listed.push_back(list->item_text(k));
        })
        .click(PPortDataOut::IDC_SAVE);
    script->file({home / "report"});
    EXPECT_EQ(report.do_modal(), ui::IDOK);
    EXPECT_EQ(listed, tools::report_lines(report.results));
    std::string expected;
    // Every line ends with a line break, the last one included.
    for (const std::string &line : listed)
        expected += line + "\n";
    EXPECT_EQ(varnok_test::read_file(home / "report.txt"), expected);
}

// A marker file of four ports over the unit square, "Cp" there 1; Ptaps 1.5.
std::string write_ports(const std::string &path, bool x, bool y, bool z) {
    qor::markersArray a;
    // k = 0 to 3 gives (0, 0), (1, 0), (0, 1) and (1, 1), the corners of the square, with ports
    // numbered from 1.
    for (int k = 0; k < 4; ++k)
        a.add({double(k % 2), double(k / 2), 0, 1.5, true, k + 1});
    // The flags say which coordinates the file offers; a missing one later makes the command ask
    // for the axes.
    a.x_present = x, a.y_present = y, a.z_present = z, a.f_present = true;
    a.function_name = "Cp";
    write_markers_file(path, a);
    return path;
}

TEST_F(Tools_Dialog, pressure_ports_command_remembers_and_overwrites) {
    qor::field_data<double> data;
    square(data);
    // The ports are moved along the normals, so the data set needs them besides "Cp".
    set_normals(data.master, 0, V(0, 0, 1));
    data.function_name = "Cp";
    const std::string three = write_ports(home / "three.mrk", true, true, true);
    const std::string two = write_ports(home / "two.mrk", true, false, true);

    // Cancel in the parameters changes nothing.
    std::string proposed, path_offered;
    script->dialog("Pressure ports parameters")
        .then([&](ui::window &w) {
            auto &d = static_cast<ui::dialog &>(w);
            proposed = d.get_item_text(PressPortDlg::IDC_NEW_NAME);
            path_offered = d.get_item_text(PressPortDlg::IDC_MARKERS_FILE);
        })
        .cancel();
    tools::pressure_ports_command(data);
    EXPECT_EQ(proposed, "Cp_pp");
    EXPECT_EQ(path_offered, "Untitled.mrk");
    EXPECT_EQ(data.master.find_field("Cp_pp"), nullptr);

    // Three coordinates: no axes dialog; the report is shown.
    script->dialog("Pressure ports parameters")
        .set(PressPortDlg::IDC_MARKERS_FILE, three)
        .set(PressPortDlg::IDC_DEFLECTION, "0.5")
        .set(PressPortDlg::IDC_ORDER, "1")
        .ok();
    script->dialog("Dialog").ok();
    tools::pressure_ports_command(data);
    ASSERT_NE(tools::find_scalar(data.master, "Cp_pp"), nullptr);
    // Port 4 sits on node 3 at (1, 1), so the new function takes the measured 1.5 there instead of
    // the 1 of "Cp".
    EXPECT_DOUBLE_EQ(at(data.master, "Cp_pp", 0, 3), 1.5);

    // Two coordinates: the axes dialog with their letters; Cancel there
    // changes nothing. The last values are offered again.
    at(data.master, "Cp_pp", 0, 3) = 9;
    std::string first, second, deflection_offered;
    script->dialog("Pressure ports parameters")
        .then([&](ui::window &w) {
            auto &d = static_cast<ui::dialog &>(w);
            path_offered = d.get_item_text(PressPortDlg::IDC_MARKERS_FILE);
            deflection_offered = d.get_item_text(PressPortDlg::IDC_DEFLECTION);
        })
        .set(PressPortDlg::IDC_MARKERS_FILE, two)
        .ok();
    script->dialog("Active axes for the markers")
        .then([&](ui::window &w) {
            auto &d = static_cast<ui::dialog &>(w);
            first = d.get_item_text(XyYzZxDlg::IDC_FIRST_AXIS);
            second = d.get_item_text(XyYzZxDlg::IDC_SECOND_AXIS);
        })
        .cancel();
    tools::pressure_ports_command(data);
    EXPECT_EQ(path_offered, three);
    EXPECT_EQ(deflection_offered, "0.5");
    EXPECT_EQ(first, "X");
    EXPECT_EQ(second, "Z");
    EXPECT_EQ(at(data.master, "Cp_pp", 0, 3), 9);
    // The path is remembered once the parameters are accepted, even though the axes dialog was
    // cancelled afterwards.
    EXPECT_EQ(tools::remembered_pport().markers_file, two);

    // The same new name again overwrites the function.
    script->dialog("Pressure ports parameters").set(PressPortDlg::IDC_MARKERS_FILE, three).ok();
    script->dialog("Dialog").ok();
    tools::pressure_ports_command(data);
    EXPECT_DOUBLE_EQ(at(data.master, "Cp_pp", 0, 3), 1.5);
    // The count shows that the old function was reused; a second "Cp_pp" would make it higher.
    EXPECT_EQ(data.master.user_field_count(), 2);
}

} // namespace
