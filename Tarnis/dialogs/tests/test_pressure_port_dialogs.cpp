// The pressure-port parameters, the port report against golden text and its
// save, and the result cards' OK rule, headless.
#include "tarnis/dialogs/create_cards_dialog.h"
#include "tarnis/dialogs/pressure_port_dialogs.h"

#include "dialog_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using ui::IDCANCEL;
using ui::IDOK;
using strings = std::vector<std::string>;

// The tests queue their steps on the script first, then call do_modal, which plays them while the
// dialog is open. Values that exist only in the open dialog are copied out by lambdas into locals
// and compared after do_modal returns. For the report, three_ports fills a table by hand and
// golden() supplies the expected lines per order, which must match both the list control and the
// text meant for a file. The card tests go through the settings store instead, so what an earlier
// run left there counts.
const std::string ppstart = "Correction in situ (Field by Gages)";
const std::string pport = "Pressure Port Approximation Data";
const std::string cards = "Create Cards";

class Tarnis_PressurePortDialogs : public tarnis_test::dialog_test {
  protected:
    varnok_test::current_folder_guard folder; // the file dialog moves into the chosen folder
    varnok_test::temp_folder files;
};

TEST_F(Tarnis_PressurePortDialogs, ppstart_diameter_range) {
    using tarnis_test::range_case;
    const auto make = tarnis_test::make<CPPStart>();
    const std::string message = "Please enter a number between 2.999 and 99.";
    // An empty message marks an accepted text. The upper end 99 belongs to the range, while 2.99
    // falls just short of 2.999 and is refused.
    const range_case cases[] = {{make, ppstart, 1441, "3", ""},
                                {make, ppstart, 1441, "99", ""},
                                {make, ppstart, 1441, "2.99", message},
                                {make, ppstart, 1441, "99.5", message}};
    for (const range_case &c : cases) {
        SCOPED_TRACE(c.text);
        tarnis_test::check_range(script, c);
    }
}

TEST_F(Tarnis_PressurePortDialogs, ppstart_order_buttons_and_keys) {
    // The pairs give a button and the order it stands for. The ids do not rise with the values:
    // 1435 is 0, 1438 is 1 and 1443 is 2. The last pair decides what is stored, hence m_order=2
    // below.
    tarnis_test::check_radio_group(script,
                                   {tarnis_test::make<CPPStart>(),
                                    ppstart,
                                    {{1443, 2}, {1435, 0}, {1438, 1}, {1443, 2}},
                                    1435,
                                    1443,
                                    tarnis_test::member<CPPStart>(&ppstart_statics::m_order)});
    EXPECT_EQ(stored_lines("PPStart"), (strings{"m_diameter=7", "m_order=2", "m_regime=0"}));
}

// Three ports; every port value is exact in single precision.
void three_ports(pport_table &t, int order) {
    // Columns are x, y, p_tap, p_psp, delta, p_psp_corr, delta_corr. Here delta is p_tap minus
    // p_psp with its sign (1.5 - 1.25 = 0.25, 2 - 2.5 = -0.5), but delta_corr is a size without
    // sign (2 against 2.125 gives 0.125).
    const float ports[3][7] = {{10.5f, 20.25f, 1.5f, 1.25f, 0.25f, 1.5f, 0.0f},
                               {100, 200, 2, 2.5f, -0.5f, 2.125f, 0.125f},
                               {3.125f, 4, 0.75f, 1, -0.25f, 0.875f, 0.125f}};
    t.port_count = 3;
    for (int i = 0; i < 3; ++i) {
        t.x[i] = ports[i][0], t.y[i] = ports[i][1], t.p_tap[i] = ports[i][2];
        t.p_psp[i] = ports[i][3], t.delta[i] = ports[i][4];
        t.p_psp_corr[i] = ports[i][5], t.delta_corr[i] = ports[i][6];
    }
    t.order = order;
    t.a0 = 0.5f, t.d0 = 0.01f, t.a1 = 1.25f, t.d1 = 0.02f, t.a2 = -0.125f, t.d2 = 0.003f;
    // These maxima are typed in, not computed, so they must follow the rows above. max_port counts
    // from 1: port 2 is the row at index 1, with x 100 and y 200. The third port has the same
    // deflection of 0.125, and the earlier one is named.
    t.max_port = 2, t.max_deflection = 0.125f, t.max_p_psp_corr = 2.125f;
    t.max_x = 100, t.max_y = 200;
}

// The golden reports by order, written from the line formats.
std::map<int, strings> golden() {
    std::ifstream in(std::string(VARNOK_TEST_DATA) + "/pport_report.txt");
    std::map<int, strings> out;
    // Lines before the first header would land under -1 and show up as an extra key in the size
    // check of report_lines_by_order.
    int order = -1;
    for (std::string line; std::getline(in, line);) {
        // The prefix has 7 characters, so substr(7) begins at the number and stoi stops at the
        // first character after it: "[order 2]" gives 2.
        if (line.rfind("[order ", 0) == 0)
            order = std::stoi(line.substr(7));
        else
            out[order].push_back(line);
    }
    return out;
}

// The list is read inside the step because do_modal returns only after the dialog has closed. The
// entry has no closing step, and such a run ends with IDOK.
strings shown_lines(varnok_test::ui_script &script, PPortDataOut &d) {
    strings shown;
    script->dialog(pport).then([&](ui::window &) {
        const ui::control &list = *d.item(1445);
        for (int i = 0; i < list.count(); ++i)
            shown.push_back(list.item_text(i));
    });
    EXPECT_EQ(d.do_modal(), IDOK);
    return shown;
}

TEST_F(Tarnis_PressurePortDialogs, report_lines_by_order) {
    const std::map<int, strings> expected = golden();
    // This has to stop the test: if the file cannot be opened, golden() returns an empty map and
    // the loop would pass without comparing anything.
    ASSERT_EQ(expected.size(), 4u);
    for (const auto &[order, lines] : expected) {
        SCOPED_TRACE(order);
        PPortDataOut d;
        three_ports(d.table, order);
        EXPECT_EQ(shown_lines(script, d), lines);
        EXPECT_EQ(d.lines(tarnis::report_target::file), lines);
    }
}

// No ports: both dispersions 0; a count above the arrays lists the arrays.
TEST_F(Tarnis_PressurePortDialogs, mended_port_counts) {
    // A negative count is treated as 0, and 1200 is cut to the 1000 entries that are listed.
    const std::pair<int, std::size_t> cases[] = {{0, 0}, {-4, 0}, {1200, 1000}, {1000, 1000}};
    for (const auto &[count, listed] : cases) {
        SCOPED_TRACE(count);
        PPortDataOut d;
        d.table.port_count = count;
        const strings lines = d.lines(tarnis::report_target::list);
        // Twelve lines surround the ports, four of them ahead of the list. With 1000 ports the
        // dispersion line is therefore at index 1004 of 1012 lines.
        EXPECT_EQ(lines.size(), 12 + listed); // order 0
        EXPECT_EQ(lines.at(4 + listed), "Initial Dispersion=0, Final Dispersion=0");
    }
}

TEST_F(Tarnis_PressurePortDialogs, save) {
    const auto written = [](const strings &lines) {
        std::string text;
        for (const std::string &line : lines)
            text += line + "\n";
        return text;
    };
    PPortDataOut d;
    three_ports(d.table, 1);
    bool closed = false;
    // Whether the save itself ends the dialog must be noted right after the click, since after
    // do_modal the dialog has ended in either case.
    script->dialog(pport).then([&](ui::window &) {
        d.user_click(1404);
        closed = d.ended();
    });
    // The chosen name has no extension; the file is expected as ports.txt.
    script->file({files / "ports"});
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_TRUE(closed);
    EXPECT_EQ(varnok_test::read_file(files / "ports.txt"), written(golden().at(1)));
    for (const ui::shown_record &r : script.shown())
        if (r.kind == ui::shown_kind::file) {
            EXPECT_EQ(r.file_name, "Pressure_Port");
            EXPECT_EQ(r.filters,
                      (std::vector<ui::filter_entry>{{"Pressure_Port files (*.txt)", {"*.txt"}}}));
        }

    // Cancel in the file dialog, then a folder that is not there: open both
    // times, the second with a message naming the file.
    PPortDataOut again;
    std::vector<bool> open;
    const auto record = [&](ui::window &) { open.push_back(!again.ended()); };
    const std::string missing = files / "missing/ports.txt";
    // Each click on 1404 takes the next queued file answer, so the order of the lines below
    // matters: first the cancel, then the missing folder. The answer closes the message that the
    // second attempt brings up.
    script->dialog(pport).click(1404).then(record).click(1404).then(record);
    script->file_cancel();
    script->file({missing});
    script->answer(IDOK);
    EXPECT_EQ(again.do_modal(), IDOK);
    EXPECT_EQ(open, (std::vector<bool>{true, true}));
    ASSERT_EQ(messages().size(), 1u);
    // rfind with position 0 tests only the beginning, so the text after the line break may vary.
    EXPECT_EQ(messages()[0].rfind("Cannot write " + missing + "\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

struct cards_case {
    std::string what;
    std::map<std::string, std::string> stored; // key, value
    std::vector<int> clicks;
    bool ok_enabled;
    std::vector<int> checked; // the boxes checked at the end
};

// The OK rule counts the stored flags, not the boxes.
TEST_F(Tarnis_PressurePortDialogs, create_cards_ok_rule) {
    // T and Pressure both at 1 disable OK. A stored 2 shows no checked box but still enables OK,
    // and adding Pressure to it does not disable OK again, so the boxes alone cannot predict the
    // result.
    const cards_case cases[] = {
        {"nothing stored", {}, {}, false, {}},
        {"T", {}, {2159}, true, {2159}},
        {"T with Pressure", {}, {2159, 2155}, false, {2155, 2159}},
        {"T and Cp stored, T off", {{"m_t", "1"}, {"m_cp", "1"}}, {2159}, true, {2157}},
        {"a T of 2", {{"m_t", "2"}}, {}, true, {}},
        {"a T of 2 with Pressure", {{"m_t", "2"}}, {2155}, true, {2155}},
    };
    for (const cards_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Stored flags would otherwise carry over: m_cp=1 from the fourth case would still be
        // there for the fifth.
        std::filesystem::remove(home / "settings.ini");
        for (const auto &[key, value] : c.stored)
            qor::reg_set_string("CreateCards", key, value);
        CCreateCards d;
        bool enabled = false;
        std::vector<int> checked;
        auto &entry = script->dialog(cards);
        for (int id : c.clicks)
            entry.click(id);
        entry
            .then([&](ui::window &) {
                enabled = d.is_item_enabled(IDOK);
                // The ids are visited in rising order, so the expected lists must be sorted too: T
                // clicked before Pressure still gives 2155, 2159.
                for (int id : {2155, 2156, 2157, 2159, 2160})
                    if (d.is_dlg_button_checked(id))
                        checked.push_back(id);
            })
            .cancel();
        EXPECT_EQ(d.do_modal(), IDCANCEL);
        EXPECT_EQ(enabled, c.ok_enabled);
        EXPECT_EQ(checked, c.checked);
    }
}

// OK stores the five flags in order; a flag of 2 goes back unchanged.
TEST_F(Tarnis_PressurePortDialogs, create_cards_keys) {
    CCreateCards d;
    // These clicks set m_ii and m_cp. Both are 1 and OK still works, unlike T together with
    // Pressure.
    script->dialog(cards).click(2160).click(2157).ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(stored_lines("CreateCards"),
              (strings{"m_ii=1", "m_p=0", "m_pp=0", "m_cp=1", "m_t=0"}));

    qor::reg_set_string("CreateCards", "m_t", "2");
    // The first run left m_cp at 1. Clearing it leaves m_t and the stored m_ii as the only flags
    // that are not 0.
    qor::reg_set_string("CreateCards", "m_cp", "0");
    CCreateCards two;
    script->dialog(cards).ok();
    EXPECT_EQ(two.do_modal(), IDOK);
    EXPECT_EQ(stored("CreateCards", "m_t"), "2");
}

} // namespace
