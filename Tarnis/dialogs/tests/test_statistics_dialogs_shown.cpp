// Runs under Xvfb: the statistics report in real widgets.
#include "tarnis/dialogs/statistics_dialogs.h"

#include "shown_checks.h"
#include "statistics_record.h"

#include "ui/framework.h"
#include "varnok_test/temp_folder.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens the statistics dialog in FLTK and checks what its widgets hold. The test passes this
// record to look_at_report as a void pointer; the callback copies widget state into it, and the
// expectations read only those copies after the dialog has run.
struct report_run {
    Stat *d = nullptr;
    tarnis_test::shown_look look;
    std::vector<std::string> rows;
    bool fixed_pitch = false;
    bool save_shown = false;
};

void look_at_report(void *data) {
    auto *r = static_cast<report_run *>(data);
    Stat &d = *r->d;
    r->look = tarnis_test::look_at(d, "statistics");
    auto *list = static_cast<Fl_Browser *>(ui::fltk::widget(d, 1403));
    // Fl_Browser numbers its lines from 1, so size() itself is a valid index; an empty list adds
    // no rows.
    for (int i = 1; i <= list->size(); ++i)
        r->rows.push_back(list->text(i));
    r->fixed_pitch = list->textfont() == FL_COURIER;
    // visible_r() also requires every parent to be visible, not just the button's own flag.
    r->save_shown = ui::fltk::widget(d, 1404)->visible_r();
    // Pressed last, since OK may end the dialog whose widgets are read above.
    ui::fltk::widget(d, ui::IDOK)->do_callback();
}

TEST(Tarnis_StatisticsDialogsShown, report_with_fltk) {
    ui::start(ui::backend_kind::fltk);
    Stat d;
    d.stats = tarnis_test::hand_made_stats(1);
    report_run r;
    r.d = &d;
    tarnis_test::expect_shown_ok(d, look_at_report, r);
    EXPECT_EQ(r.rows, d.lines(tarnis::report_target::list));
    EXPECT_EQ(r.rows.size(), 80u); // groups A, B and C with both exit lines
    EXPECT_TRUE(r.fixed_pitch);
    EXPECT_TRUE(r.save_shown);
    ui::stop();
}

} // namespace
