// Widgets of the fltk backend: one per control, events to the model, state from it.
#include "fltk_internal.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>

namespace ui::fltk_detail {

namespace {

// Where a widget's events go: its owner window and control id.
struct link {
    // Must outlive the link, as the callbacks use it unchecked.
    native *n;
    int id;
};

// Null once free_links has run, and for the inner parts of a simple combo box, whose link sits on
// the parent.
link *link_of(Fl_Widget *w) {
    return static_cast<link *>(w->user_data());
}

void report_focus(Fl_Widget *w) {
    if (link *l = link_of(w); l && l->n->dlg) {
        // Noted before the model hears of it, so a sync started from user_focus sees no change and
        // leaves the focus alone.
        l->n->focus_synced = l->id;
        l->n->dlg->user_focus(l->id);
    }
}

// Reports the focus it takes to the model.
template <class W> class tracked : public W {
  public:
    // Wraps an FLTK widget class so the report goes out before the widget handles the focus
    // itself.
    tracked(int x, int y, int w, int h) : W(x, y, w, h) {}
    int handle(int e) override {
        if (e == FL_FOCUS)
            report_focus(this);
        return W::handle(e);
    }
};

// An edit: digits-only and length limits checked by the model, key by key.
class edit_box : public Fl_Input {
  public:
    // One class serves single-line and multi-line edits; the FLTK input type makes the difference.
    edit_box(int x, int y, int w, int h, bool multi) : Fl_Input(x, y, w, h) {
        if (multi)
            type(FL_MULTILINE_INPUT);
    }
    int handle(int e) override {
        if (e == FL_FOCUS)
            report_focus(this);
        if (e == FL_KEYBOARD) {
            link *l = link_of(this);
            const char *t = Fl::event_text();
            int len = Fl::event_length();
            // Just printable text is checked. Enter, Backspace and the like carry codes below 32,
            // and Ctrl combinations are commands, so both go straight to the input.
            if (l && len > 0 && static_cast<unsigned char>(t[0]) >= 32 &&
                !(Fl::event_state() & FL_CTRL)) {
                const control *c = l->n->dlg->item(l->id);
                // Typing replaces the selection, so the selected characters do not count. With 5
                // in the box and 2 selected, the model is asked about a text of length 3. The
                // filler carries the length, not the real characters.
                int selected = std::abs(position() - mark());
                std::string current(size_t(std::max(0, size() - selected)), 'x');
                for (int i = 0; c && i < len; ++i) {
                    // One refused byte drops the whole event; returning 1 keeps it from the input.
                    if (!l->n->dlg->accepts_key(*c, current, t[i])) {
                        fl_beep();
                        return 1;
                    }
                    // Grown as it goes, so a limit also holds inside an event that brings several
                    // bytes.
                    current += t[i];
                }
            }
        }
        return Fl_Input::handle(e);
    }
};

// A slider whose every repaint tells the model (a custom-draw notification).
class slider_box : public tracked<Fl_Slider> {
  public:
    slider_box(int x, int y, int w, int h) : tracked<Fl_Slider>(x, y, w, h) {}
    void draw() override {
        draw_scope drawing;
        Fl_Slider::draw();
        // The model is told after the slider has drawn itself.
        if (link *l = link_of(this)) {
            if (control *c = l->n->dlg->item(l->id))
                c->request_paint();
            schedule_paint(*l->n);
        }
    }
};

// A button the dialog draws itself.
class owner_button : public tracked<Fl_Button> {
  public:
    // Clicks and focus work as for any button; draw alone is replaced, so nothing of FLTK's look
    // remains.
    owner_button(int x, int y, int w, int h) : tracked<Fl_Button>(x, y, w, h) {}
    void draw() override {
        draw_scope drawing;
        if (link *l = link_of(this); l && l->n->dlg)
            draw_owner_button(*this, *l->n->dlg, l->id);
    }
};

// A group box: a frame with its title; it takes no events.
class frame_box : public Fl_Box {
  public:
    frame_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override {
        fl_color(FL_DARK3);
        // The frame starts 8 pixels down so that the title sits across its top edge. The light
        // rectangle lies one pixel inside the dark one for an etched look: at height 100 the dark
        // one is 92 high and the light one 90.
        fl_rect(x(), y() + 8, w(), h() - 8);
        fl_color(FL_LIGHT3);
        fl_rect(x() + 1, y() + 9, w() - 2, h() - 10);
        if (label() && *label()) {
            fl_font(labelfont(), labelsize());
            // A title may hold several lines: its backing covers all of them.
            int tw = 0, th = 0;
            // tw must be 0 going in, or fl_measure takes it as a wrapping width. The last argument
            // keeps '@' from being read as a symbol.
            fl_measure(label(), tw, th, 0);
            tw += 8;
            th = std::max(th, 18);
            // Painting the background colour behind the title breaks the frame line there.
            fl_color(color());
            fl_rectf(x() + 8, y(), tw, th);
            fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
            fl_draw(label(), x() + 12, y(), tw, th, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        }
    }
};

// A part of a simple combo box: it reports to the box's link.
template <class W> class combo_part : public W {
  public:
    combo_part(int x, int y, int w, int h) : W(x, y, w, h) {}
    int handle(int e) override {
        // The link belongs to the surrounding simple_combo, so the parent is reported and not the
        // part.
        if (e == FL_FOCUS)
            report_focus(this->parent());
        return W::handle(e);
    }
};

// A simple combo box: its text above, its list always shown below.
class simple_combo : public Fl_Group {
  public:
    // Height in pixels of the text part, and the least height the list may have.
    static constexpr int text_height = 24;
    simple_combo(int x, int y, int w, int h);
    Fl_Input *text;
    Fl_Hold_Browser *list;
};

// Push buttons, check boxes and radios all end here. The model decides what the click means, and
// sync_control writes the resulting state back.
void on_button(Fl_Widget *w, void *) {
    if (link *l = link_of(w))
        l->n->dlg->user_click(l->id);
}

// Runs on each change, as the input is set to FL_WHEN_CHANGED, and hands over the whole text.
void on_edit(Fl_Widget *w, void *) {
    if (link *l = link_of(w))
        l->n->dlg->user_edit(l->id, static_cast<Fl_Input *>(w)->value());
}

void on_choice(Fl_Widget *w, void *) {
    if (link *l = link_of(w))
        l->n->dlg->user_select(l->id, static_cast<Fl_Choice *>(w)->value());
}

void on_input_choice(Fl_Widget *w, void *) {
    auto *ic = static_cast<Fl_Input_Choice *>(w);
    link *l = link_of(w);
    if (!l)
        return;
    int e = Fl::event();
    // Both halves of the widget share this callback, so the event tells them apart: a key or a
    // paste means typed text, anything else with a chosen menu line means a pick.
    if (e != FL_KEYBOARD && e != FL_PASTE && ic->menubutton()->value() >= 0) {
        l->n->dlg->user_select(l->id, ic->menubutton()->value());
    } else {
        l->n->dlg->user_edit(l->id, ic->value());
    }
}

void on_browser(Fl_Widget *w, void *) {
    link *l = link_of(w);
    if (!l)
        return;
    auto *b = static_cast<Fl_Browser *>(w);
    dialog &d = *l->n->dlg;
    const control *c = d.item(l->id);
    if (!c)
        return;
    // FLTK does not say which lines changed, so each is compared with the model and the
    // differences are reported. Browser lines count from 1 and items from 0.
    if (c->has_style(style::extended)) {
        for (int i = 0; i < c->count(); ++i)
            if (bool on = b->selected(i + 1) != 0; on != c->is_selected(i))
                d.user_select_more(l->id, i, on);
        return;
    }
    // No selected line is 0 in FLTK and becomes -1, the model's "none".
    int index = b->value() - 1;
    // The release of a repeated click is reported as a double click in place of a selection.
    if (Fl::event_clicks() > 0 && Fl::event() == FL_RELEASE)
        d.user_double_click(l->id, index);
    else if (index != c->cur_sel())
        d.user_select(l->id, index);
}

void on_slider(Fl_Widget *w, void *) {
    // The step of 1 set in make_widget keeps the value whole, so the cast loses nothing.
    if (link *l = link_of(w))
        l->n->dlg->user_slide(l->id, int(static_cast<Fl_Slider *>(w)->value()));
}

void on_simple_text(Fl_Widget *w, void *) {
    if (link *l = link_of(w->parent()))
        l->n->dlg->user_edit(l->id, static_cast<Fl_Input *>(w)->value());
}

void on_simple_list(Fl_Widget *w, void *) {
    link *l = link_of(w->parent());
    if (!l)
        return;
    // As in on_browser, the line number is moved to count from 0, and a pick that matches the
    // model is not reported again.
    const int index = static_cast<Fl_Browser *>(w)->value() - 1;
    if (const control *c = l->n->dlg->item(l->id); c && index != c->cur_sel())
        l->n->dlg->user_select(l->id, index);
}

simple_combo::simple_combo(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    // The group is open during its own constructor, so both parts become its children until end()
    // closes it.
    text = new combo_part<Fl_Input>(x, y, w, text_height);
    // The list takes what is left under the text and a 2 pixel gap: a height of 100 leaves 74.
    list = new combo_part<Fl_Hold_Browser>(x, y + text_height + 2, w,
                                           std::max(h - text_height - 2, text_height));
    end();
    // Extra height goes to the list; the text part keeps its own.
    resizable(list);
    text->when(FL_WHEN_CHANGED);
    text->callback(on_simple_text);
    list->when(FL_WHEN_CHANGED);
    list->callback(on_simple_list);
}

// '@' starts format codes in a browser line: "@." ends them.
std::string browser_line(const std::string &line) {
    // Codes count at the start of a line alone, so a later '@' needs no care. "@home" becomes
    // "@.@home" and shows as "@home".
    return line.empty() || line[0] != '@' ? line : "@." + line;
}

// Creates the widget for a control and wires its callback; sync_control fills in text, items and
// state later. The FLTK group open at the time adopts and owns the result.
Fl_Widget *make_widget(const control &c, const rect &r) {
    int x = r.left, y = r.top, w = r.width(), h = r.height();
    switch (c.kind()) {
    case control_kind::static_text: {
        auto *b = new Fl_Box(x, y, w, h);
        b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
        return b;
    }
    case control_kind::edit: {
        auto *e = new edit_box(x, y, w, h, c.has_style(style::multiline));
        e->when(FL_WHEN_CHANGED);
        e->callback(on_edit);
        return e;
    }
    case control_kind::button: {
        // Owner drawing wins when a button is also the default one.
        Fl_Button *b = c.has_style(style::owner_draw) ? new owner_button(x, y, w, h)
                       : c.has_style(style::default_button)
                           ? static_cast<Fl_Button *>(new tracked<Fl_Return_Button>(x, y, w, h))
                           : new tracked<Fl_Button>(x, y, w, h);
        b->shortcut(0);
        b->callback(on_button);
        return b;
    }
    case control_kind::check_box: {
        auto *b = new tracked<Fl_Check_Button>(x, y, w, h);
        b->callback(on_button);
        return b;
    }
    case control_kind::radio: {
        // Left as a plain toggle, not an FLTK radio type: which one of a set is on comes from the
        // model through sync_control.
        auto *b = new tracked<Fl_Round_Button>(x, y, w, h);
        b->callback(on_button);
        return b;
    }
    case control_kind::group_box:
        return new frame_box(x, y, w, h);
    case control_kind::combo_box:
        // Three widgets for one kind: simple has its list in view, drop_down has text that can be
        // typed, and the rest offer a fixed choice. The casts in sync_control and the callbacks
        // rely on these same style tests.
        if (c.has_style(style::simple))
            return new simple_combo(x, y, w, h);
        if (c.has_style(style::drop_down)) {
            auto *ic = new tracked<Fl_Input_Choice>(x, y, w, h);
            ic->when(FL_WHEN_CHANGED);
            ic->callback(on_input_choice);
            return ic;
        } else {
            auto *ch = new tracked<Fl_Choice>(x, y, w, h);
            ch->callback(on_choice);
            return ch;
        }
    case control_kind::list_box: {
        Fl_Browser *b = c.has_style(style::extended)
                            ? static_cast<Fl_Browser *>(new tracked<Fl_Multi_Browser>(x, y, w, h))
                            : new tracked<Fl_Hold_Browser>(x, y, w, h);
        // FL_WHEN_RELEASE_ALWAYS matters for double clicks: the second click leaves the selection
        // unchanged and would otherwise bring no callback.
        b->when(FL_WHEN_CHANGED | FL_WHEN_RELEASE_ALWAYS);
        b->callback(on_browser);
        return b;
    }
    case control_kind::picture: {
        auto *b = new Fl_Box(x, y, w, h);
        b->box(FL_THIN_DOWN_BOX);
        return b;
    }
    case control_kind::slider: {
        auto *s = new slider_box(x, y, w, h);
        s->type(c.has_style(style::vertical) ? FL_VERT_NICE_SLIDER : FL_HOR_NICE_SLIDER);
        s->step(1);
        s->callback(on_slider);
        return s;
    }
    case control_kind::dispatch_slider: {
        // No custom draw here: the control tells its owner only of the user's moves.
        auto *s = new tracked<Fl_Slider>(x, y, w, h);
        s->type(FL_VERT_NICE_SLIDER);
        s->step(1);
        s->callback(on_slider);
        return s;
    }
    }
    // A kind not handled above still gets an empty box, so its slot is not null.
    return new Fl_Box(x, y, w, h);
}

// Compares count, order and text with the copy kept from the last fill, which spares a refill that
// would lose scroll position and selection.
bool same_items(const std::vector<std::string> &shown, const control &c) {
    if (int(shown.size()) != c.count())
        return false;
    for (int i = 0; i < c.count(); ++i)
        if (shown[i] != c.item_text(i))
            return false;
    return true;
}

// Buttons, inputs and choices draw '&' as a shortcut mark of their own, so a
// literal '&' left by plain_label is doubled for them.
bool draws_shortcut(const Fl_Widget *w) {
    return dynamic_cast<const Fl_Button *>(w) || dynamic_cast<const Fl_Input_ *>(w) ||
           dynamic_cast<const Fl_Choice *>(w);
}

// "R&D" becomes "R&&D", which FLTK draws as "R&D".
std::string shortcut_safe(const std::string &s) {
    std::string out;
    for (char ch : s) {
        if (ch == '&')
            out += '&';
        out += ch;
    }
    return out;
}

void set_label(Fl_Widget *w, const std::string &text) {
    // Marks are stripped before the doubling. "&Save && Exit" turns into "Save & Exit", and for a
    // button into "Save && Exit".
    std::string plain = plain_label(text);
    if (draws_shortcut(w))
        plain = shortcut_safe(plain);
    if (!w->label() || plain != w->label()) {
        // FLTK has to copy the text, as the string ends with this function.
        w->copy_label(plain.c_str());
        if (w->window())
            w->window()->redraw(); // outside labels lie beside the widget
    }
}

// Brings one widget in line with its control, from model to widget. Values are mostly compared
// before they are set, so a sync without changes causes little redrawing. The index is the same in
// controls(), widgets and items.
void sync_control(native &n, size_t i) {
    const control &c = *n.dlg->controls()[i];
    Fl_Widget *w = n.widgets[i];
    if (!w)
        return;
    const rect &f = c.frame();
    int x = n.origin_x + f.left, y = n.origin_y + f.top;
    if (w->x() != x || w->y() != y || w->w() != f.width() || w->h() != f.height()) {
        w->resize(x, y, f.width(), f.height());
        // The whole window is redrawn because the area the widget left has to be painted too.
        if (w->window())
            w->window()->redraw();
    }
    if (c.enabled() != bool(w->active()))
        c.enabled() ? w->activate() : w->deactivate();
    switch (c.kind()) {
    case control_kind::static_text:
    case control_kind::group_box:
    case control_kind::button:
        set_label(w, c.text());
        break;
    case control_kind::check_box:
    case control_kind::radio: {
        set_label(w, c.text());
        auto *b = static_cast<Fl_Button *>(w);
        if (b->value() != (c.check() ? 1 : 0))
            b->value(c.check() ? 1 : 0);
        break;
    }
    case control_kind::edit: {
        auto *e = static_cast<Fl_Input *>(w);
        set_label(w, c.label());
        // Setting the value moves the text cursor, so doing it without a difference would disturb
        // the user while typing.
        if (c.text() != e->value())
            e->value(c.text().c_str());
        // A limit of 0 or less means none, expressed as 1 << 30 characters.
        e->maximum_size(c.limit() > 0 ? c.limit() : 1 << 30);
        e->readonly(c.has_style(style::read_only) ? 1 : 0);
        break;
    }
    case control_kind::combo_box: {
        set_label(w, c.label());
        // Decided once, before the three variants, and the kept copy is renewed after them, so the
        // next sync finds equal lists.
        bool rebuild = !same_items(n.items[i], c);
        if (c.has_style(style::simple)) {
            auto *sc = static_cast<simple_combo *>(w);
            if (rebuild) {
                sc->list->clear();
                for (int k = 0; k < c.count(); ++k)
                    sc->list->add(browser_line(c.item_text(k)).c_str());
            }
            if (c.text() != sc->text->value())
                sc->text->value(c.text().c_str());
            if (sc->list->value() != c.cur_sel() + 1)
                sc->list->value(c.cur_sel() + 1);
        } else if (c.has_style(style::drop_down)) {
            auto *ic = static_cast<Fl_Input_Choice *>(w);
            if (rebuild) {
                ic->clear();
                for (int k = 0; k < c.count(); ++k)
                    ic->add(menu_text(c.item_text(k)).c_str());
            }
            if (c.text() != ic->value())
                ic->value(c.text().c_str());
        } else {
            auto *ch = static_cast<Fl_Choice *>(w);
            if (rebuild) {
                ch->clear();
                for (int k = 0; k < c.count(); ++k)
                    ch->add(menu_text(c.item_text(k)).c_str());
            }
            if (ch->value() != c.cur_sel())
                ch->value(c.cur_sel());
        }
        if (rebuild) {
            n.items[i].clear();
            for (int k = 0; k < c.count(); ++k)
                n.items[i].push_back(c.item_text(k));
        }
        break;
    }
    case control_kind::list_box: {
        set_label(w, c.label());
        // While the model holds back redrawing, font, items and selection wait. The kept copy
        // stays as it was, so the next sync with redraw on picks up the collected changes.
        // Position, enabling and visibility are still synced.
        if (!c.redraw())
            break;
        auto *b = static_cast<Fl_Browser *>(w);
        if (b->textfont() != (c.fixed_font() ? FL_COURIER : FL_HELVETICA)) {
            b->textfont(c.fixed_font() ? FL_COURIER : FL_HELVETICA);
            b->redraw();
        }
        if (!same_items(n.items[i], c)) {
            b->clear();
            n.items[i].clear();
            for (int k = 0; k < c.count(); ++k) {
                b->add(browser_line(c.item_text(k)).c_str());
                n.items[i].push_back(c.item_text(k));
            }
        }
        // Runs after a refill too, when no line is selected yet, and so restores the model's
        // selection.
        for (int k = 0; k < c.count(); ++k)
            if ((b->selected(k + 1) != 0) != c.is_selected(k))
                b->select(k + 1, c.is_selected(k) ? 1 : 0);
        if (c.count() > 0 && b->textfont() != (c.fixed_font() ? FL_COURIER : FL_HELVETICA))
            b->redraw();
        break;
    }
    case control_kind::slider:
    case control_kind::dispatch_slider: {
        set_label(w, c.label());
        auto *s = static_cast<Fl_Slider *>(w);
        // The range is set before the position, so the new value is placed within the new bounds.
        if (s->minimum() != c.range_min() || s->maximum() != c.range_max()) {
            s->bounds(c.range_min(), c.range_max());
            s->redraw();
        }
        if (int(s->value()) != c.pos())
            s->value(c.pos());
        break;
    }
    case control_kind::picture:
        break;
    }
    if (c.visible() != bool(w->visible())) {
        c.visible() ? w->show() : w->hide();
        if (w->window())
            w->window()->redraw();
    }
}

// The focus moves only when the model moved it, so a window synced in the
// background never takes the focus from the one the user works in.
void sync_focus(native &n) {
    int id = n.dlg->focus_item();
    if (id == n.focus_synced)
        return;
    // Recorded before the search, so taking the focus counts as no new change. An id whose widget
    // is hidden or disabled is also marked as done and is not retried until the model names
    // another.
    n.focus_synced = id;
    const auto &cs = n.dlg->controls();
    // Several controls may carry the same id; the first that is visible and active gets the focus.
    for (size_t i = 0; i < cs.size() && i < n.widgets.size(); ++i)
        if (cs[i]->id() == id && n.widgets[i] && n.widgets[i]->visible_r() &&
            n.widgets[i]->active_r()) {
            n.widgets[i]->take_focus();
            return;
        }
}

} // namespace

// Escapes what FLTK gives a meaning in menu lines: '/' opens a submenu, '&' marks a shortcut, '_'
// draws a divider and '\' is the escape itself. "and/or" becomes "and\/or" and stays one line.
std::string menu_text(const std::string &s) {
    std::string out;
    for (char ch : s) {
        if (ch == '/' || ch == '\\' || ch == '&' || ch == '_')
            out += '\\';
        out += ch;
    }
    return out;
}

// Drops single '&' marks and turns a doubled one into a literal: "R&&D &x" gives "R&D x". A lone
// '&' at the end disappears.
std::string plain_label(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&')
                out += s[++i];
            continue;
        }
        out += s[i];
    }
    return out;
}

void build_widgets(native &n) {
    const auto &cs = n.dlg->controls();
    // Sized up front to match the controls, because widgets are stored by control index and not in
    // the order they are created.
    n.widgets.assign(cs.size(), nullptr);
    n.items.assign(cs.size(), {});
    // Group boxes first, so the controls inside draw over their frames.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < cs.size(); ++i) {
            const control &c = *cs[i];
            // Pass 0 takes group boxes alone, pass 1 everything else.
            if ((c.kind() == control_kind::group_box) != (pass == 0))
                continue;
            rect r = c.frame();
            r.offset(n.origin_x, n.origin_y);
            Fl_Widget *w = make_widget(c, r);
            // An own-painted dialog draws its pictures itself.
            if (c.kind() == control_kind::picture &&
                (n.dlg->window_styles() & window_style::own_paint))
                w->box(FL_NO_BOX);
            // The widget does not own its link; free_links deletes it.
            w->user_data(new link{&n, c.id()});
            // Kinds that show their label inside keep the alignment they have. The others, such as
            // edits and lists, get it outside on the left.
            w->align(c.kind() == control_kind::static_text || c.kind() == control_kind::group_box ||
                             c.kind() == control_kind::button ||
                             c.kind() == control_kind::check_box ||
                             c.kind() == control_kind::radio || c.kind() == control_kind::picture
                         ? w->align()
                         : FL_ALIGN_LEFT);
            n.widgets[i] = w;
        }
    // State is filled in once all widgets exist, and the focus last, since sync_focus needs them
    // visible and enabled as the model says.
    for (size_t i = 0; i < cs.size(); ++i)
        sync_control(n, i);
    sync_focus(n);
}

// Must run while the widgets still exist, since the links are read from them. Clearing user_data
// makes a late callback find null, and a second call does no harm. The widgets themselves are not
// deleted.
void free_links(native &n) {
    for (Fl_Widget *w : n.widgets)
        if (w) {
            delete link_of(w);
            w->user_data(nullptr);
        }
}

void sync_widgets(native &n) {
    if (!n.dlg)
        return;
    // Bounded by both lists, so controls added or removed since build_widgets do not lead past the
    // end of either.
    for (size_t i = 0; i < n.widgets.size() && i < n.dlg->controls().size(); ++i)
        sync_control(n, i);
    sync_focus(n);
}

} // namespace ui::fltk_detail
