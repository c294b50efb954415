// The statistics dialogs, headless: the report's lines against golden text,
// its computed and optional lines, saving it, and the mode dialog.
#include "tarnis/dialogs/statistics_dialogs.h"

#include "dialog_checks.h"
#include "statistics_record.h"

#include "ui/common_dialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using strings = std::vector<std::string>;
using tarnis::report_target;
using ui::IDCANCEL;
using ui::IDOK;

// The golden lines of each mode, written from the format tables.
std::map<int, strings> golden() {
    std::ifstream in(std::string(VARNOK_TEST_DATA) + "/statistics_report.txt");
    std::map<int, strings> out;
    strings *mode = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("=== mode ", 0) == 0)
            mode = &out[std::stoi(line.substr(9))];
        else if (mode)
            mode->push_back(line);
    }
    return out;
}

// The five lines the saved file writes otherwise: the text before the number.
strings as_in_file(strings lines) {
    const std::pair<std::string, std::string> differences[] = {
        {"Whole Image Max  w/o Trend                               ",
         "Whole Image Max w/o Trend                                "},
        {"Whole Image Mean  w/o Trend                              ",
         "Whole Image Mean w/o Trend                               "},
        {"Active Image Min w/o Trend                               ",
         "Active Image Min  w/o Trend                              "},
        {"Active Image Max w/o Trend                               ",
         "Active Image Max  w/o Trend                              "},
        {"Active Image Mean w/o Trend                              ",
         "Active Image Mean  w/o Trend                             "},
    };
    for (std::string &line : lines)
        for (const auto &[list, file] : differences)
            if (line.rfind(list, 0) == 0)
                line = file + line.substr(list.size());
    return lines;
}

std::string with_line_ends(const strings &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

strings items_of(const ui::control &c) {
    strings out;
    for (int i = 0; i < c.count(); ++i)
        out.push_back(c.item_text(i));
    return out;
}

class Tarnis_StatisticsDialogs : public tarnis_test::dialog_test {
  protected:
    varnok_test::current_folder_guard folder; // the file dialog moves into the chosen folder
    varnok_test::temp_folder files;

    std::string last_message() {
        std::string text;
        for (const ui::shown_record &r : script.shown())
            if (r.kind == ui::shown_kind::message)
                text = r.text;
        return text;
    }
    const ui::shown_record *file_asked() {
        for (const ui::shown_record &r : script.shown())
            if (r.kind == ui::shown_kind::file)
                return &r;
        return nullptr;
    }
};

// Mode 0 gives group Q, 2 groups A and W, 1 groups A, B and C, any other A and B;
// the list shows them in a fixed-pitch font, in order, and the file differs
// in five lines only.
TEST_F(Tarnis_StatisticsDialogs, report_lines_by_mode) {
    const std::map<int, strings> expected = golden();
    ASSERT_EQ(expected.size(), 4u);
    for (const auto &[mode, lines] : expected) {
        SCOPED_TRACE(mode);
        Stat d;
        d.stats = tarnis_test::hand_made_stats(mode);
        strings shown;
        bool fixed = false;
        script->dialog("Image Summary Statistics").then([&](ui::window &) {
            shown = items_of(*d.item(1403));
            fixed = d.item(1403)->fixed_font();
        });
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_EQ(shown, lines);
        EXPECT_TRUE(fixed);
        EXPECT_EQ(d.lines(report_target::file), as_in_file(lines));
    }
}

// Both relative deviations of group Q divide by the mean of the active pixels
// (not the one without trend), in single precision; 0 for a mean within 1e-10.
TEST_F(Tarnis_StatisticsDialogs, quick_relative_deviations) {
    struct relative_case {
        float mean, deviation, detrended_deviation;
        const char *relative, *detrended_relative;
    };
    const relative_case cases[] = {
        {8.0f, 2.0f, 1.0f, "25.000000", "12.500000"},
        {-4.0f, 1.0f, 3.0f, "-25.000000", "-75.000000"},
        {std::ldexp(1.0f, -30), std::ldexp(1.0f, -31), std::ldexp(1.0f, -29), "50.000000",
         "200.000000"},
        {1e-10f, 5.0f, 5.0f, "0.000000", "0.000000"},
        {-1e-10f, 5.0f, 5.0f, "0.000000", "0.000000"},
        {0.0f, 5.0f, 5.0f, "0.000000", "0.000000"},
    };
    for (const relative_case &c : cases) {
        SCOPED_TRACE(c.mean);
        Stat d;
        d.stats = tarnis_test::hand_made_stats(0);
        d.stats.active_mean = c.mean;
        d.stats.active_deviation = c.deviation;
        d.stats.detrended_active_deviation = c.detrended_deviation;
        d.stats.detrended_active_mean = 1000.0f; // never the divisor
        const strings lines = d.lines(report_target::list);
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[7].substr(57), c.relative);
        EXPECT_EQ(lines[11].substr(57), c.detrended_relative);
    }
}

// Exit code 7 adds "Exit By Precision", 11 "Exit By StepNumber", others nothing;
// the separator after the whole-image plane comes always, and the active
// plane's lines end the report.
TEST_F(Tarnis_StatisticsDialogs, plane_exit_lines) {
    struct exit_case {
        int whole, active;
        strings whole_tail, active_tail; // after each plane's dispersion line
    };
    const exit_case cases[] = {
        {7, 11, {"Exit By Precision", " "}, {"Exit By StepNumber"}},
        {11, 7, {"Exit By StepNumber", " "}, {"Exit By Precision"}},
        {3, 3, {" "}, {}},
        {0, 11, {" "}, {"Exit By StepNumber"}},
    };
    for (const exit_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.whole) + " " + std::to_string(c.active));
        Stat d;
        d.stats = tarnis_test::hand_made_stats(1);
        d.stats.plane_exit = c.whole;
        d.stats.active_plane_exit = c.active;
        const strings lines = d.lines(report_target::list);
        std::size_t whole = 0, active = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind("Average Deviation of  Whole Image", 0) == 0)
                whole = i;
            if (lines[i].rfind("Average Deviation of  Active Image", 0) == 0)
                active = i;
        }
        ASSERT_GT(whole, 0u);
        ASSERT_GT(active, whole);
        EXPECT_EQ(
            strings(lines.begin() + whole + 1, lines.begin() + whole + 1 + c.whole_tail.size()),
            c.whole_tail);
        EXPECT_EQ(lines[whole + 1 + c.whole_tail.size()].substr(0, 35),
                  "Approximation Active Image by Plane");
        EXPECT_EQ(strings(lines.begin() + active + 1, lines.end()), c.active_tail);
    }
}

// "Save Summary": the file dialog with its name, extension and filter; the file
// lines with LF ends; then the report closes as its OK does.
TEST_F(Tarnis_StatisticsDialogs, save_writes_the_file_lines_and_closes) {
    const strings lines = golden().at(2);
    Stat d;
    d.stats = tarnis_test::hand_made_stats(2);
    bool closed = false;
    script->dialog("Image Summary Statistics").then([&](ui::window &) {
        d.user_click(1404);
        closed = d.ended();
    });
    script->file({files / "summary"});
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_TRUE(closed);
    EXPECT_EQ(varnok_test::read_file(files / "summary.txt"), with_line_ends(as_in_file(lines)));
    const ui::shown_record *asked = file_asked();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->name, "Save As");
    EXPECT_EQ(asked->file_name, "Statistics");
    EXPECT_EQ(asked->filters,
              (std::vector<ui::filter_entry>{{"Statistic files (*.txt)", {"*.txt"}}}));
}

TEST_F(Tarnis_StatisticsDialogs, save_cancelled_writes_nothing_and_stays_open) {
    Stat d;
    d.stats = tarnis_test::hand_made_stats(1);
    bool open = false;
    script->dialog("Image Summary Statistics").click(1404).then([&](ui::window &) {
        open = !d.ended();
    });
    script->file_cancel();
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_TRUE(open);
    EXPECT_TRUE(std::filesystem::is_empty(files.path()));
}

// The second save to a name asks first; No asks for a file again, Yes replaces.
TEST_F(Tarnis_StatisticsDialogs, second_save_asks_before_replacing) {
    const std::string path = files / "Statistics.txt";
    for (int mode : {7, 0}) {
        Stat d;
        d.stats = tarnis_test::hand_made_stats(mode);
        script->dialog("Image Summary Statistics").click(1404);
        script->file({path});
        if (mode == 0) {
            script->answer(ui::IDNO, path + " already exists.\nReplace it?");
            script->file({path});
            script->answer(ui::IDYES, path + " already exists.\nReplace it?");
        }
        EXPECT_EQ(d.do_modal(), IDOK);
    }
    EXPECT_EQ(varnok_test::read_file(path), with_line_ends(as_in_file(golden().at(0))));
}

// A file that cannot be written: a message names it and says why, the report
// stays open, and a file that was there is left as it was.
TEST_F(Tarnis_StatisticsDialogs, mended_unwritable_file_is_reported) {
    struct unwritable_case {
        std::string what;
        std::string path;
        bool existing_read_only;
    };
    std::vector<unwritable_case> cases = {
        {"missing folder", files / "missing/Statistics.txt", false},
    };
    if (geteuid() != 0)
        cases.push_back(
            {"read-only file in a read-only folder", files / "locked/Statistics.txt", true});
    for (const unwritable_case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.existing_read_only) {
            std::filesystem::create_directory(files / "locked");
            varnok_test::write_file(c.path, "old report\n");
            chmod(c.path.c_str(), 0444);
            chmod((files / "locked").c_str(), 0555);
        }
        Stat d;
        d.stats = tarnis_test::hand_made_stats(1);
        bool open = false;
        script->dialog("Image Summary Statistics").click(1404).then([&](ui::window &) {
            open = !d.ended();
        });
        script->file({c.path});
        if (c.existing_read_only)
            script->answer(ui::IDYES, c.path + " already exists.\nReplace it?");
        script->answer(IDOK);
        EXPECT_EQ(d.do_modal(), IDOK);
        EXPECT_TRUE(open);
        const std::string said = last_message();
        const std::string head = "Cannot write " + c.path + "\n";
        EXPECT_EQ(said.rfind(head, 0), 0u) << said;
        EXPECT_GT(said.size(), head.size());
        if (c.existing_read_only) {
            EXPECT_EQ(varnok_test::read_file(c.path), "old report\n");
            chmod((files / "locked").c_str(), 0755);
        }
    }
}

TEST_F(Tarnis_StatisticsDialogs, templates) {
    tarnis_test::check_template(
        {tarnis_test::make<CStatStart>(),
         313,
         "Statistics Summary Conditions",
         {},
         {{1435, "Easy and Quick"}, {1438, "Advanced and Slow"}, {1443, "Processing w/o Trend"}},
         3});
    EXPECT_EQ(CStatStart().section(), "StatStart");

    Stat d;
    tarnis_test::check_report_template(
        d, {302, "Image Summary Statistics", 8, 1403, {1404, "Save Summary", "", ""}});
    image_stats cleared;
    std::memset(&cleared, 0xff, sizeof cleared);
    clear_image_stats(cleared);
    EXPECT_EQ(std::memcmp(&d.stats, &cleared, sizeof cleared), 0);
}

TEST_F(Tarnis_StatisticsDialogs, statstart_buttons) {
    tarnis_test::check_radio_group(script,
                                   {tarnis_test::make<CStatStart>(),
                                    "Statistics Summary Conditions",
                                    {{1435, 0}, {1438, 1}, {1443, 2}},
                                    1435,
                                    1443,
                                    tarnis_test::member<CStatStart>(&CStatStart::advanced)});
    EXPECT_EQ(stored("StatStart", "advanced"), "2");
}

// OK stores the mode as it is, one no button has too; Cancel stores nothing
// and leaves the last-used value.
TEST_F(Tarnis_StatisticsDialogs, statstart_ok_and_cancel) {
    struct statstart_case {
        const char *stored_before; // null: nothing stored
        int click;                 // 0: none
        bool ok;
        int checked; // on opening
        std::string stored_after;
    };
    const statstart_case cases[] = {
        {"5", 0, true, 0, "5"},
        {nullptr, 0, true, 1438, "1"},
        {"2", 1438, true, 1443, "1"},
        {"2", 1435, false, 1443, "2"},
        {nullptr, 1443, false, 1438, "absent"},
    };
    for (const statstart_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.click) + (c.ok ? " OK" : " Cancel"));
        std::filesystem::remove(home / "settings.ini");
        if (c.stored_before)
            qor::reg_set_string("StatStart", "advanced", c.stored_before);
        CStatStart::statics.advanced = 1;
        CStatStart d;
        int checked = -1;
        auto &entry = script->dialog("Statistics Summary Conditions").then([&](ui::window &) {
            checked = d.get_checked_radio_button(1435, 1443);
        });
        if (c.click)
            entry.click(c.click);
        c.ok ? entry.ok() : entry.cancel();
        EXPECT_EQ(d.do_modal(), c.ok ? IDOK : IDCANCEL);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(stored("StatStart", "advanced"), c.stored_after);
        EXPECT_EQ(CStatStart::statics.advanced, 1);
    }
}

} // namespace
