// Runs under Xvfb: "Automatic Convert Scenario" in real widgets; its real
// "Fields..." button brings up "Create Cards", whose OK waits for a card.
#include "tarnis/dialogs/scenario_dialog.h"

#include "shown_checks.h"

#include "ui/framework.h"
#include "varnok_test/temp_folder.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct run {
    CConvertBin_01 *d = nullptr;
    tarnis_test::shown_look look;
    bool cards_shown = false;
    bool cards_on_top = false;
    bool cards_saved = false;
    bool cards_drawn = false;
    bool ok_active_at_opening = true;
    bool ok_active_after_click = false;
    Fl_Window *cards = nullptr;
};

Fl_Widget *labelled(Fl_Group &g, const char *label) {
    for (int i = 0; i < g.children(); ++i) {
        Fl_Widget *w = g.child(i);
        if (w->label() && std::strcmp(w->label(), label) == 0)
            return w;
        if (Fl_Group *inner = w->as_group())
            if (Fl_Widget *found = labelled(*inner, label))
                return found;
    }
    return nullptr;
}

void after_card(void *data) {
    auto *r = static_cast<run *>(data);
    Fl_Widget *ok = labelled(*r->cards, "OK");
    r->ok_active_after_click = ok && ok->active();
    if (ok)
        ok->do_callback();
}

void drive_cards(void *data) {
    auto *r = static_cast<run *>(data);
    for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->label() && std::strcmp(w->label(), "Create Cards") == 0)
            r->cards = w;
    if (!r->cards)
        return; // the scenario's OK below ends the run
    r->cards_shown = true;
    r->cards_on_top = Fl::first_window() == r->cards;
    const std::string png = std::string(VARNOK_BUILD_DIR) + "/screenshots/create_cards.png";
    r->cards_saved = ui::fltk::save_png(*r->cards, png);
    r->cards_drawn = tarnis_test::has_two_colours(png);
    Fl_Widget *ok = labelled(*r->cards, "OK");
    r->ok_active_at_opening = ok && ok->active();
    auto *t = static_cast<Fl_Button *>(labelled(*r->cards, "T"));
    if (t) {
        t->value(1); // what the user's click does to the box, then its callback
        t->do_callback();
    }
    Fl::add_timeout(0.2, after_card, r); // the widgets follow the model from the loop
}

void drive(void *data) {
    auto *r = static_cast<run *>(data);
    CConvertBin_01 &d = *r->d;
    r->look = tarnis_test::look_at(d, "scenario");
    Fl::add_timeout(0.3, drive_cards, r);
    ui::fltk::widget(d, 2175)->do_callback(); // "Fields...": modal until its OK
    ui::fltk::widget(d, ui::IDOK)->do_callback();
}

TEST(Tarnis_ScenarioDialogShown, scenario_and_cards_with_fltk) {
    tarnis_test::shown_home shown;
    CConvertBin_01 d;
    run r;
    r.d = &d;
    tarnis_test::expect_shown_ok(d, drive, r);
    EXPECT_TRUE(r.cards_shown);
    EXPECT_TRUE(r.cards_on_top);
    EXPECT_TRUE(r.cards_saved);
    EXPECT_TRUE(r.cards_drawn);
    EXPECT_FALSE(r.ok_active_at_opening);
    EXPECT_TRUE(r.ok_active_after_click);
    ui::stop();
}

} // namespace
