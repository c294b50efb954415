// Runs under Xvfb: message boxes of the fltk backend, many in one process.
#include "sample_app.h"
#include "ui/common_dialogs.h"
#include "ui/fltk_backend.h"
#include "ui/framework.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An input whose focus loss leaves FLTK without a current group, as a handler
// that builds or closes another window does.
class group_closing_input : public Fl_Input {
  public:
    group_closing_input(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {}
    int handle(int e) override {
        if (e == FL_UNFOCUS)
            Fl_Group::current(nullptr);
        return Fl_Input::handle(e);
    }
};

// What the box showed and where, then the user's key, Escape or Enter (and
// "No" when the key does nothing there).
struct probe {
    std::vector<std::string> labels;
    int x = 0, y = 0, w = 0, h = 0;
    int key = FL_Escape; // what the user presses
    bool seen = false;
    Fl_Window *box = nullptr;
};

void press(Fl_Window *box, const char *label) {
    for (int i = 0; i < box->children(); ++i)
        if (auto *b = dynamic_cast<Fl_Button *>(box->child(i));
            b && b->label() && std::string(b->label()) == label) {
            b->do_callback();
            return;
        }
    box->hide(); // no such button: the box ends unanswered
}

// Still up after Escape: the box has no Cancel.
void answer_no(void *data) {
    auto *p = static_cast<probe *>(data);
    for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w == p->box && w->shown()) {
            press(w, "No");
            return;
        }
}

void answer_box(void *data) {
    auto *p = static_cast<probe *>(data);
    Fl_Window *box = nullptr;
    for (Fl_Window *w = Fl::first_window(); w && !box; w = Fl::next_window(w))
        if (w->modal() && w->shown())
            box = w;
    if (!box) {
        Fl::repeat_timeout(0.01, answer_box, data);
        return;
    }
    p->seen = true;
    p->x = box->x(), p->y = box->y(), p->w = box->w(), p->h = box->h();
    for (int i = 0; i < box->children(); ++i)
        if (auto *b = dynamic_cast<Fl_Button *>(box->child(i)); b && b->visible())
            p->labels.emplace_back(b->label() ? b->label() : "");
    Fl::e_keysym = p->key;
    Fl::e_state = 0;
    Fl::e_text = const_cast<char *>(p->key == FL_Escape ? "\033" : "\r");
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, box);
    p->box = box;
    Fl::add_timeout(0.05, answer_no, data);
}

TEST(Ui_FltkMessageBox, every_box_shows_all_its_buttons_centred_on_its_owner) {
    sample::frame_run run(ui::backend_kind::fltk, {300, 200, 900, 600});
    {
        ASSERT_TRUE(run.loaded);
        sample::main_frame &f = run.frame;
        f.show_window(true);
        ASSERT_TRUE(ui::fltk::wait_shown(f));
        Fl_Window *main = ui::fltk::native_window(f);
        ASSERT_NE(main, nullptr);

        Fl_Group::current(nullptr);
        Fl_Window other(10, 10, 200, 60);
        auto *input = new group_closing_input(10, 10, 180, 30);
        other.end();
        other.show();

        const struct {
            unsigned type;
            std::vector<std::string> labels;
            int key;
            int answer; // after the key (and "No" where the key answers nothing)
        } cases[] = {
            {ui::MB_YESNOCANCEL, {"Yes", "No", "Cancel"}, FL_Escape, ui::IDCANCEL},
            {ui::MB_OKCANCEL, {"OK", "Cancel"}, FL_Escape, ui::IDCANCEL},
            {ui::MB_YESNO, {"Yes", "No"}, FL_Escape, ui::IDNO},
            {ui::MB_OK, {"OK"}, FL_Escape, ui::IDOK},
            {ui::MB_YESNOCANCEL, {"Yes", "No", "Cancel"}, FL_Enter, ui::IDYES}, // the first
        };
        for (int round = 0; round < 6; ++round)
            for (const auto &c : cases) {
                SCOPED_TRACE("round " + std::to_string(round) + ", " + c.labels.front() + " " +
                             std::to_string(c.labels.size()));
                Fl::focus(input);
                probe p;
                p.key = c.key;
                Fl::add_timeout(0.0, answer_box, &p);
                const int answer = ui::message_box("Save changes to run7.imp?", c.type);
                Fl::remove_timeout(answer_box, &p);
                Fl::remove_timeout(answer_no, &p);
                ASSERT_TRUE(p.seen);
                EXPECT_EQ(p.labels, c.labels);
                EXPECT_EQ(answer, c.answer);
                EXPECT_NEAR(p.x + p.w / 2, main->x() + main->w() / 2, 1);
                EXPECT_NEAR(p.y + p.h / 2, main->y() + main->h() / 2, 1);
            }
        other.hide();
    }
}

} // namespace
