// Runs under Xvfb: the loads dialog and the ports report laid out through
// their FLTK widgets, their pictures saved.
#include "tools/airdyn_dlg.h"
#include "tools/pport_dialogs.h"
#include "tools/tools_commands.h"
#include "tools_fixtures.h"

#include "shown_checks.h"

#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

namespace {

using namespace tools_test;

// Carries the dialog into the timeout callback and the findings back out, because do_modal()
// blocks show() while drive() works.
struct run {
    ui::dialog *d = nullptr;
    const char *name = "";
    int close = ui::IDOK;
    tarnis_test::shown_look look;
    std::vector<std::string> outside;
};

// Called by the FLTK timer while the dialog is open: it inspects the layout first and presses the
// closing button last, as that press ends the modal loop.
void drive(void *data) {
    auto *r = static_cast<run *>(data);
    r->look = tarnis_test::look_at(*r->d, r->name);
    // The closing button's window gives the bounds. Widget positions count from that window's
    // corner, so a control at x = 390 with width 20 in a 400 wide window reaches 410 and is
    // listed.
    const Fl_Widget *top = ui::fltk::widget(*r->d, r->close)->window();
    for (const auto &c : r->d->controls()) {
        const Fl_Widget *w = ui::fltk::widget(*r->d, c->id());
        if (w &&
            (w->x() < 0 || w->y() < 0 || w->x() + w->w() > top->w() || w->y() + w->h() > top->h()))
            r->outside.push_back(std::to_string(c->id()));
    }
    ui::fltk::widget(*r->d, r->close)->do_callback();
}

void show(ui::dialog &d, const char *name, int close, int expected) {
    run r;
    r.d = &d;
    r.name = name;
    r.close = close;
    // The timer is set before do_modal(), which does not return until the dialog closes. `r` lives
    // on this stack frame and is still there when the timer fires.
    Fl::add_timeout(0.3, drive, &r);
    EXPECT_EQ(d.do_modal(), expected);
    // The streamed text is evaluated only when the expectation fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(r.look.faults.empty()) << r.look.faults.front();
    EXPECT_TRUE(r.outside.empty()) << r.outside.front();
    EXPECT_TRUE(r.look.saved);
    EXPECT_TRUE(r.look.drawn);
}

TEST(Tools_Shown, loads_dialog_and_ports_report_with_fltk) {
    tarnis_test::shown_home home;
    shown_families shown;
    tools::reset_tools_state();
    master_t m;
    plane(m, 0, 2, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    fill(m, "Cp", 0, 1);
    {
        // The inner block ends the loads dialog's life before the report is built.
        tools::airdyn_dlg d(m);
        show(d, "tools_distributed_loads", ui::IDCANCEL, ui::IDCANCEL);
        EXPECT_EQ(d.closed_loop.Cm, -1);
    }
    tools::PPortDataOut report;
    // One port is added, so each of the four result lists below gets exactly one value.
    report.results.add({1, 2, 3, 1.5, true, 1});
    report.results.ppsp = report.results.ppsp_corr = {1.5f};
    report.results.delta = report.results.delta_corr = {0};
    show(report, "tools_pressure_port_report", ui::IDOK, ui::IDOK);
    ui::stop();
}

} // namespace
