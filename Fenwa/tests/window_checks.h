#pragma once

// Reading the parameter windows' widgets as the user meets them (tests).
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenwa_test {

inline std::string kind_of(Fl_Widget *w) {
    if (dynamic_cast<Fl_Choice *>(w))
        return "choice";
    if (dynamic_cast<Fl_Int_Input *>(w))
        return "integer input";
    if (dynamic_cast<Fl_Value_Input *>(w))
        return "value input";
    if (dynamic_cast<Fl_Input *>(w))
        return "text input";
    if (dynamic_cast<Fl_Check_Button *>(w))
        return "check button";
    if (dynamic_cast<Fl_Return_Button *>(w))
        return "return button";
    if (dynamic_cast<Fl_Button *>(w))
        return "button";
    return "other";
}

// The first widget of the kind and label.
template <class W> W *widget(Fl_Group &g, const std::string &label) {
    for (int i = 0; i < g.children(); ++i)
        if (auto *w = dynamic_cast<W *>(g.child(i)); w && w->label() && label == w->label())
            return w;
    ADD_FAILURE() << "no widget " << label;
    return nullptr;
}

// The n-th button of the label (from 1), in creation order.
inline Fl_Button *button(Fl_Group &g, const std::string &label, int n = 1) {
    for (int i = 0; i < g.children(); ++i) {
        auto *b = dynamic_cast<Fl_Button *>(g.child(i));
        if (b && !dynamic_cast<Fl_Check_Button *>(b) && b->label() && label == b->label() &&
            --n == 0)
            return b;
    }
    ADD_FAILURE() << "no button " << label;
    return nullptr;
}

inline void press(Fl_Group &g, const std::string &label, int n = 1) {
    if (Fl_Button *b = button(g, label, n))
        b->do_callback();
}

// The items of a choice, without the menu's end mark.
inline std::vector<std::string> items(const Fl_Choice *c) {
    std::vector<std::string> out;
    for (int i = 0; i + 1 < c->size(); ++i)
        out.push_back(c->text(i) ? c->text(i) : "");
    return out;
}

} // namespace fenwa_test
