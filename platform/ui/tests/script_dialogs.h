#pragma once

// Dialogs of the script tests whose handlers write down what they see, so that
// a scripted run and the same user's actions in the FLTK backend can be compared.
#include "ui/data_exchange.h"
#include "ui/dialog.h"
#include "ui/dispatch_slider.h"
#include "ui/property_sheet.h"

#include <cctype>
#include <string>
#include <vector>

namespace script_sample {

// Controls of "Select".
constexpr int name_edit = 1001, count_edit = 1002, apply_button = 1003, visible_check = 1004,
              level_slider = 1005, hot_spot = 1006, locked_button = 1007, hidden_button = 1008,
              angle_slider = 1009;

// "Select": the name's change handler writes it in capitals, the count takes
// digits only, a picture takes the mouse. Each handler adds a line to `seen`:
// "focus 1001", "kill 1001", "change 1001 Ab", "click 1003", "click 1004 1",
// "scroll 1005 40", "event 1009 40" (the dispatch slider's change), "down 5,6 1"
// (the point from the picture's corner and the MK_ flags).
class select_dialog : public ui::dialog {
  public:
    std::vector<std::string> seen;

    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            400,
            "Select",
            "MS Sans Serif",
            8,
            {ui::edit(name_edit, "Name"), ui::edit(count_edit, "Count", 0, ui::style::number),
             ui::button(apply_button, "Apply"), ui::check_box(visible_check, "Visible"),
             ui::slider(level_slider, "Level"), ui::picture(hot_spot),
             ui::button(locked_button, "Locked", 0, ui::style::disabled),
             ui::button(hidden_button, "Apply", 0, ui::style::hidden),
             ui::dispatch_slider(angle_slider, "Angle"), ui::ok_button(), ui::cancel_button()}};
        return t;
    }

    select_dialog() : dialog(tmpl()) {
        for (int id : {name_edit, count_edit, apply_button, visible_check, level_slider}) {
            on(ui::event::set_focus, id, [this, id] { note("focus", id); });
            on(ui::event::kill_focus, id, [this, id] { note("kill", id); });
        }
        on(ui::event::change, name_edit, [this] {
            const std::string text = get_item_text(name_edit);
            note("change", name_edit, text);
            std::string upper = text;
            for (char &c : upper)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            if (upper != text)
                set_item_text(name_edit, upper);
        });
        on(ui::event::change, count_edit,
           [this] { note("change", count_edit, get_item_text(count_edit)); });
        on(ui::event::clicked, apply_button, [this] { note("click", apply_button); });
        on(ui::event::clicked, visible_check, [this] {
            note("click", visible_check, std::to_string(is_dlg_button_checked(visible_check)));
        });
        on(ui::event::scroll, level_slider,
           [this] { note("scroll", level_slider, std::to_string(item(level_slider)->pos())); });
        on_dispatch(angle_slider, ui::dispid::event_change, [this] {
            note("event", angle_slider, std::to_string(item(angle_slider)->pos()));
        });
    }

    void note(const char *what, int id, const std::string &more = {}) {
        seen.push_back(std::string(what) + " " + std::to_string(id) +
                       (more.empty() ? "" : " " + more));
    }
    // Mouse points relative to the picture's top left corner.
    void mouse(const char *what, unsigned flags, ui::point pt) {
        const ui::rect &f = item(hot_spot)->frame();
        seen.push_back(std::string(what) + " " + std::to_string(pt.x - f.left) + "," +
                       std::to_string(pt.y - f.top) + " " + std::to_string(flags));
    }
    void on_lbutton_down(unsigned f, ui::point pt) override { mouse("down", f, pt); }
    void on_mouse_move(unsigned f, ui::point pt) override { mouse("move", f, pt); }
    void on_lbutton_up(unsigned f, ui::point pt) override { mouse("up", f, pt); }
};

// The lines of a "Select" block and what its handlers see, from the init's
// focus to the focus loss that OK's click brings. The same user's actions in
// the FLTK backend must give the same.
struct notice_case {
    const char *name;
    const char *lines;
    std::vector<std::string> seen;
};

inline const std::vector<notice_case> &notice_cases() {
    static const std::vector<notice_case> cases = {
        {"type_goes_key_by_key_after_the_handler",
         "  type 1001 ab\n",
         {"focus 1001", "change 1001 a", "change 1001 A", "change 1001 Ab", "change 1001 AB",
          "kill 1001"}},
        {"set_is_one_change",
         "  set 1001 ab\n",
         {"focus 1001", "change 1001 ab", "change 1001 AB", "kill 1001"}},
        {"type_drops_refused_keys",
         "  type 1002 4x2\n",
         {"focus 1001", "kill 1001", "focus 1002", "change 1002 4", "change 1002 42", "kill 1002"}},
        {"the_focus_leaves_before_the_click",
         "  type 1002 7\n  click 1003\n",
         {"focus 1001", "kill 1001", "focus 1002", "change 1002 7", "kill 1002", "focus 1003",
          "click 1003", "kill 1003"}},
        {"check_clicks_only_to_change",
         "  check 1004 1\n  check 1004 1\n",
         {"focus 1001", "kill 1001", "focus 1004", "click 1004 1", "kill 1004"}},
        {"slide_moves_once",
         "  slide 1005 40\n",
         {"focus 1001", "kill 1001", "focus 1005", "scroll 1005 40", "kill 1005"}},
        {"slide_on_a_dispatch_slider_sends_its_event",
         "  slide 1009 40\n",
         {"focus 1001", "kill 1001", "event 1009 40"}},
        {"mouse_on_a_picture",
         "  mouse down 1006 5 6\n  mouse move 1006 20 16 shift\n  mouse up 1006 20 16\n",
         {"focus 1001", "down 5,6 1", "move 20,16 5", "up 20,16 0", "kill 1001"}},
    };
    return cases;
}

// "Outer": its button 1101 runs "Select" modally and keeps what it saw.
class outer_dialog : public ui::dialog {
  public:
    std::vector<std::string> inner_seen;
    int inner_result = 0;

    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            401,
            "Outer",
            "MS Sans Serif",
            8,
            {ui::button(1101, "Select..."), ui::ok_button(), ui::cancel_button()}};
        return t;
    }
    outer_dialog() : dialog(tmpl()) {
        on(ui::event::clicked, 1101, [this] {
            select_dialog inner;
            inner_result = inner.do_modal();
            inner_seen = inner.seen;
        });
    }
};

// A page of the "Options" sheet: one check box, stored by the sheet's OK or Apply.
// A left press on the page is noted as "down <caption> x,y <MK_ flags>".
class option_page : public ui::property_page {
  public:
    int checked = 0; // the control's value, kept while the sheet runs
    int *stored;     // where OK and Apply put it
    std::vector<std::string> *presses = nullptr;
    option_page(int id, const std::string &caption, int check_id, int *store)
        : property_page(ui::dialog_template{
              id, caption, "MS Sans Serif", 8, {ui::check_box(check_id, "Option " + caption)}}),
          stored(store), check_id_(check_id) {}
    void on_lbutton_down(unsigned f, ui::point pt) override {
        if (presses)
            presses->push_back("down " + window_text() + " " + std::to_string(pt.x) + "," +
                               std::to_string(pt.y) + " " + std::to_string(f));
    }
    void do_data_exchange(ui::data_exchange &dx) override { dx.check(check_id_, checked); }
    bool on_apply() override {
        *stored = checked;
        return property_page::on_apply();
    }

  private:
    int check_id_;
};

} // namespace script_sample
