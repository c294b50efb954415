// Runs under Xvfb: the fltk backend shows a dialog laid out from its template.
#include "ui/common_dialogs.h"
#include "ui/data_exchange.h"
#include "ui/dialog.h"
#include "ui/fltk_backend.h"
#include "ui/framework.h"
#include "ui/property_sheet.h"
#include "varnok_test/temp_folder.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <cairo.h>
#include <gtest/gtest.h>
// After gtest: the drawing header brings the X11 names.
#include <FL/fl_draw.H>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace style = ui::style;

// The members hold the data that do_data_exchange moves between the object and its controls. drive
// works the same controls through their ids, so an id changed in the template must change there
// and in the exchange too.
class shown_dialog : public ui::dialog {
  public:
    // Both sizes start inside 8 to 8192, so only the 7 that drive types fails the range check, and
    // the 512 it types later differs from the starting height.
    int height = 100, width = 512, keep = 1, kind = 0;
    // Built on the first call and kept until the program ends, so the reference handed to the base
    // constructor never dangles.
    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            206,
            "New Bitmap Features",
            "MS Sans Serif",
            8,
            {ui::group_box(1100, "Size"), ui::edit(1058, "Height", 1100),
             ui::edit(1057, "Width", 1100), ui::check_box(1059, "Keep ratio", 1100),
             ui::group_box(1101, "Method"), ui::radio(1155, "Flat", 1101),
             ui::radio(1156, "Gauss", 1101, style::beside),
             ui::combo_box(1327, "Palette", 0, style::drop_list | style::sort),
             ui::list_box(1012, "Files", 0, style::sort), ui::ok_button(), ui::cancel_button()}};
        return t;
    }
    shown_dialog() : dialog(tmpl()) {}
    bool on_init_dialog() override {
        for (const char *p : {"rainbow.lut", "gray.lut", "hot.lut"})
            item(1327)->add_string(p);
        for (const char *f : {"run1.imp", "run2.imp", "[..]"})
            item(1012)->add_string(f);
        item(1327)->set_cur_sel(0);
        return dialog::on_init_dialog();
    }
    // min_max gets no control id, so each one follows the text call of its own field. With 7 typed
    // for the height, the check fails against 8 and the focus is expected back on 1058.
    void do_data_exchange(ui::data_exchange &dx) override {
        dx.text(1058, height);
        dx.min_max(height, 8, 8192);
        dx.text(1057, width);
        dx.min_max(width, 8, 8192);
        dx.check(1059, keep);
        dx.radio({1155, 1156}, kind);
    }
};

// Carries what the timer callbacks see back to the test body, which sits inside do_modal while
// they run and checks the results afterwards.
struct run {
    shown_dialog *d = nullptr;
    std::vector<std::string> overlaps;
    bool saved = false;
    int colours = 0;
    std::string message;
    bool open_after_failure = false;
    int focus_after_failure = 0;
};

// FLTK keeps a position and a size, ui::rect keeps edges: a widget at x 10 with width 50 gets left
// 10 and right 60, one past its last pixel.
ui::rect box_of(Fl_Widget *w) {
    return {w->x(), w->y(), w->x() + w->w(), w->y() + w->h()};
}

// Returns 0 when the picture cannot be read. The limit only cuts the work short and is tested once
// a row, so the result may exceed it: 10 colours before a row and 30 new ones in it give 40 for a
// limit of 16.
int count_colours(const std::string &path, int limit) {
    cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
    // Cairo hands back a surface object even when loading fails, so this path has to destroy it as
    // well.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return 0;
    }
    std::set<uint32_t> seen;
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Rows lie a stride apart in bytes, which may be more than four times the width.
    int stride = cairo_image_surface_get_stride(s);
    unsigned char *data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h && int(seen.size()) < limit; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + y * stride);
        // The mask drops the top byte, which holds alpha or nothing, so pixels that differ only
        // there count as one colour.
        for (int x = 0; x < w; ++x)
            seen.insert(row[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return int(seen.size());
}

// Runs as a timer within the message box's own event loop. It looks at the direct children of each
// open window, keeps the message text and presses OK, which lets the interrupted callback in drive
// go on.
void answer_message(void *data) {
    auto *r = static_cast<run *>(data);
    // The message box: the window whose text asks for the value.
    for (Fl_Window *box = Fl::first_window(); box; box = Fl::next_window(box)) {
        Fl_Widget *ok = nullptr;
        std::string text;
        for (int i = 0; i < box->children(); ++i) {
            Fl_Widget *c = box->child(i);
            std::string label = c->label() ? c->label() : "";
            if (label.find("Please") != std::string::npos)
                text = label;
            if (label == "OK")
                ok = c;
        }
        // The dialog under test has an OK button too; only the text with "Please" tells the
        // message box from it.
        if (!text.empty() && ok) {
            r->message = text;
            ok->do_callback();
            return;
        }
    }
    // No message box is up yet, so look again in 0.2 seconds.
    Fl::repeat_timeout(0.2, answer_message, data);
}

// Called once by a timer while do_modal runs. It checks the layout and takes the picture before
// touching any input, then presses OK twice: first with a height that is refused, then with a
// valid one that ends the dialog.
void drive(void *data) {
    auto *r = static_cast<run *>(data);
    shown_dialog &d = *r->d;
    // No two controls overlap; every control inside a group box lies in its frame.
    const auto &cs = d.controls();
    for (size_t i = 0; i < cs.size(); ++i) {
        Fl_Widget *a = ui::fltk::widget(d, cs[i]->id());
        if (!a)
            continue;
        // Group 0 means the control belongs to no group box. Otherwise the value is the id of the
        // group box, whose own widget gives the frame.
        if (cs[i]->group() != 0) {
            ui::rect g = box_of(ui::fltk::widget(d, cs[i]->group()));
            ui::rect c = box_of(a);
            if (c.left < g.left || c.right > g.right || c.top < g.top || c.bottom > g.bottom)
                r->overlaps.push_back(std::to_string(cs[i]->id()) + " outside its group");
        }
        // Starting at i + 1 compares each pair once. Group boxes are left out because they enclose
        // their members by design.
        for (size_t j = i + 1; j < cs.size(); ++j) {
            Fl_Widget *b = ui::fltk::widget(d, cs[j]->id());
            if (!b || cs[i]->kind() == ui::control_kind::group_box ||
                cs[j]->kind() == ui::control_kind::group_box)
                continue;
            if (box_of(a).intersects(box_of(b)))
                r->overlaps.push_back(std::to_string(cs[i]->id()) + " and " +
                                      std::to_string(cs[j]->id()));
        }
    }
    std::string png = std::string(VARNOK_BUILD_DIR) + "/screenshots/dialog.png";
    r->saved = ui::fltk::save_png(d, png);
    r->colours = count_colours(png, 16);

    auto *height = static_cast<Fl_Input *>(ui::fltk::widget(d, 1058));
    Fl_Widget *ok = ui::fltk::widget(d, ui::IDOK);
    // Setting the value from code does not run the widget's callback, so it is called by hand, as
    // typing would do.
    height->value("7");
    height->do_callback();
    // The timer must be set before OK is pressed: that callback does not return until the message
    // box is answered, and nothing after it could answer.
    Fl::add_timeout(0.2, answer_message, r);
    ok->do_callback(); // the range message comes up and is answered
    // Read before the second OK, which closes the dialog and would hide whether the first one left
    // it open.
    r->open_after_failure = !d.ended();
    r->focus_after_failure = d.focus_item();
    height->value("512");
    height->do_callback();
    ok->do_callback();
}

TEST(Ui_Fltk, dialog_is_laid_out_validates_and_accepts) {
    ui::start(ui::backend_kind::fltk);
    shown_dialog d;
    run r;
    r.d = &d;
    // do_modal blocks, so the driver has to be queued beforehand; the delay lets the window come
    // up first.
    Fl::add_timeout(0.3, drive, &r);
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(r.overlaps.empty()) << r.overlaps.front();
    EXPECT_TRUE(r.saved);
    // A blank window would give a single colour; more than two means that controls were really
    // drawn.
    EXPECT_GT(r.colours, 2);
    EXPECT_EQ(r.message, "Please enter an integer between 8 and 8192.");
    EXPECT_TRUE(r.open_after_failure);
    EXPECT_EQ(r.focus_after_failure, 1058);
    EXPECT_EQ(d.height, 512);
    EXPECT_EQ(d.keep, 1);
    ui::stop();
}

// Pages built from this class share the control ids 1133 and 1291, so a widget has to be looked up
// through its page, not by id alone.
class page : public ui::property_page {
  public:
    int shown = 0;
    ui::point click{-1, -1};
    explicit page(const char *caption)
        : property_page(ui::dialog_template{
              181, caption, "MS Sans Serif", 8, {ui::edit(1133, "X"), ui::slider(1291, "Slide")}}) {
    }
    // Only showing counts and hiding takes nothing back, so a page shown, hidden and shown again
    // reads 2.
    void on_show_window(bool on) override { shown += on ? 1 : 0; }
    void on_lbutton_down(unsigned, ui::point pt) override { click = pt; }
};

struct sheet_run {
    ui::property_sheet *sheet;
    page *second;
    bool second_visible = false;
    bool first_hidden = false;
};

// Switches from the first tab to the second, notes which page's edit can be seen, then presses OK
// to end the sheet's do_modal.
void drive_sheet(void *data) {
    auto *r = static_cast<sheet_run *>(data);
    r->sheet->user_tab(1);
    Fl::flush();
    Fl_Widget *edit = ui::fltk::widget(*r->second, 1133);
    // visible_r also asks the parents, so an edit on a hidden page counts as hidden even if its
    // own flag is set.
    r->second_visible = edit && edit->visible_r();
    Fl_Widget *first = ui::fltk::widget(*r->sheet->get_page(0), 1133);
    // A missing widget leaves the flag false, so the test fails instead of taking it for a hidden
    // page.
    r->first_hidden = first && !first->visible_r();
    r->sheet->press_ok();
}

TEST(Ui_Fltk, sheet_pages_and_a_modeless_window_show) {
    ui::start(ui::backend_kind::fltk);
    page one("One"), two("Two");
    ui::property_sheet sheet("Manual Viewing");
    sheet.add_page(&one);
    sheet.add_page(&two);
    sheet_run r{&sheet, &two};
    Fl::add_timeout(0.2, drive_sheet, &r);
    EXPECT_EQ(sheet.do_modal(), ui::IDOK);
    EXPECT_TRUE(r.second_visible);
    EXPECT_TRUE(r.first_hidden);
    // The second page is shown by the tab switch alone; a 2 would mean it had also been shown when
    // the sheet opened.
    EXPECT_EQ(two.shown, 1);

    ui::dialog chart(
        ui::dialog_template{196, "Chart", "MS Sans Serif", 8, {ui::static_text(1, "chart")}});
    ASSERT_TRUE(chart.create());
    chart.set_position({200, 150});
    Fl::wait(0.1);
    // The position must outlive the window: the dialog is destroyed and created again without a
    // new set_position, and the new window is expected at 200, 150.
    chart.destroy_window();
    ASSERT_TRUE(chart.create());
    Fl_Window *again = ui::fltk::native_window(chart);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->x(), 200);
    EXPECT_EQ(again->y(), 150);
    chart.destroy_window();
    ui::stop();
}

// A literal '&' ("&&" in a template) shows as one '&' in every kind of label;
// buttons and inputs take FLTK's own doubled form, since they draw '&' as a
// shortcut mark.
TEST(Ui_Fltk, labels_show_one_ampersand) {
    ui::start(ui::backend_kind::fltk);
    ui::dialog d(ui::dialog_template{
        317,
        "Labels",
        "MS Sans Serif",
        8,
        {ui::radio(1453, "Move && Rotate"), ui::check_box(1454, "&Keep && go"),
         ui::static_text(1455, "A && B"), ui::edit(1456, "X && Y"), ui::ok_button()}});
    std::vector<std::string> labels;
    std::vector<int> widths; // as drawn, against the plain text's
    // FLTK takes a plain function pointer, so the lambda below cannot capture; this struct passes
    // the locals through the data pointer.
    struct shown {
        ui::dialog *d;
        std::vector<std::string> *labels;
        std::vector<int> *widths;
    } s{&d, &labels, &widths};
    Fl::add_timeout(
        0.2,
        [](void *data) {
            auto *s = static_cast<shown *>(data);
            // The static 1455 is not measured, since its label holds a single '&' and has no
            // doubled form.
            const std::pair<int, const char *> expected[] = {
                {1453, "Move & Rotate"}, {1454, "Keep & go"}, {1456, "X & Y"}};
            for (int id : {1453, 1454, 1455, 1456})
                s->labels->push_back(ui::fltk::widget(*s->d, id)->label());
            fl_font(FL_HELVETICA, 14);
            for (const auto &[id, plain] : expected) {
                // fl_measure reads the width as a wrapping limit, where 0 means none, so the
                // variables start from 0 for each label.
                int w = 0, h = 0, pw = 0, ph = 0;
                // With the flag set, "&&" measures as one '&'; with it cleared, the plain text is
                // taken literally. Equal widths therefore show that the label draws as the plain
                // text.
                fl_draw_shortcut = 1;
                fl_measure(ui::fltk::widget(*s->d, id)->label(), w, h);
                fl_draw_shortcut = 0;
                fl_measure(plain, pw, ph);
                s->widths->push_back(w - pw);
            }
            ui::fltk::widget(*s->d, ui::IDOK)->do_callback();
        },
        &s);
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Move && Rotate", "Keep && go", "A & B", "X && Y"}));
    EXPECT_EQ(widths, (std::vector<int>{0, 0, 0}));
    ui::stop();
}

// The user types into the file dialog's name box and presses Enter: a folder
// name enters it, a name in it chooses the file, an absolute path comes back whole.
struct typing {
    std::vector<std::string> typed;
    std::vector<std::string> listed; // the list after each Enter
    size_t next = 0;
};

// Gives null when no modal window is up, which type_next uses both to wait for the dialog and to
// notice that it has closed.
Fl_Window *shown_modal() {
    for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->modal() && w->shown())
            return w;
    return nullptr;
}

// Enters one name per call and queues itself again while the dialog stays open, so each entry acts
// on the folder the last one led to.
void type_next(void *data) {
    auto *t = static_cast<typing *>(data);
    Fl_Window *w = shown_modal();
    if (!w) {
        Fl::repeat_timeout(0.02, type_next, data);
        return;
    }
    Fl_Input *name = nullptr;
    Fl_Browser *list = nullptr;
    for (int i = 0; i < w->children(); ++i) {
        Fl_Widget *c = w->child(i);
        if (c->label() && std::string(c->label()) == "File name:")
            name = dynamic_cast<Fl_Input *>(c);
        if (auto *b = dynamic_cast<Fl_Browser *>(c))
            list = b;
    }
    // Out of entries or without its widgets, it closes the dialog, so that do_modal returns and
    // the test fails rather than hangs.
    if (!name || !list || t->next >= t->typed.size()) {
        w->hide();
        return;
    }
    name->value(t->typed[t->next++].c_str());
    name->do_callback();
    std::string lines;
    // Fl_Browser counts its lines from 1.
    for (int i = 1; i <= list->size(); ++i)
        lines += std::string(list->text(i)) + " ";
    t->listed.push_back(lines);
    if (shown_modal())
        Fl::repeat_timeout(0.02, type_next, data);
}

TEST(Ui_Fltk, file_dialog_takes_typed_folders_and_paths) {
    namespace fs = std::filesystem;
    const varnok_test::temp_folder temp;
    const fs::path root = temp.path();
    fs::create_directories(root / "data/x");
    for (const char *f : {"data/a.imp", "data/x/view.svg", "data/x/run.imp"})
        std::ofstream(root / f) << "<?xml version=\"1.0\"?><header/>";
    ui::start(ui::backend_kind::fltk);
    // The third case goes into x, back up with "..", then picks a.imp; the first names a file that
    // the *.imp filter does not match.
    const struct {
        std::vector<std::string> typed;
        std::string chosen;
        std::vector<std::string> listed;
    } cases[] = {
        {{(root / "data/x/view.svg").string()}, (root / "data/x/view.svg").string(), {}},
        {{"x", "run.imp"}, (root / "data/x/run.imp").string(), {"run.imp "}},
        {{"x/", "..", "a.imp"}, (root / "data/a.imp").string(), {"run.imp ", "x/ a.imp "}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.front());
        ui::file_dialog fd(true, {}, "*.imp", ui::OFN_HIDEREADONLY | ui::OFN_FILEMUSTEXIST,
                           "Images (*.imp)|*.imp||");
        fd.initial_dir = (root / "data").string();
        typing t{c.typed};
        Fl::add_timeout(0.0, type_next, &t);
        EXPECT_EQ(fd.do_modal(), ui::IDOK);
        // t ends with this round, so a call still queued would write through a dead pointer.
        Fl::remove_timeout(type_next, &t);
        EXPECT_EQ(fd.path_name(), c.chosen);
        // One list is recorded per entry, the last after the choice: "x" and "run.imp" record two,
        // and only the list of folder x is compared.
        t.listed.pop_back(); // the list as the choice closed the dialog
        EXPECT_EQ(t.listed, c.listed);
    }
    ui::stop();
}

// Labels get the room their text needs in the dialog's font: a static with an
// edit beside it, a width hint narrower than its text, a check box, a button,
// a group's title and the labels left of edits.
TEST(Ui_Fltk, labels_fit_the_boxes_of_the_layout) {
    ui::start(ui::backend_kind::fltk);
    ui::control_template narrow = ui::static_text(1430, "Relative Threshold (0.0-1.0)");
    narrow.width = 40;
    ui::control_template small_check = ui::check_box(1431, "Compensate Image Average");
    small_check.width = 60;
    const ui::dialog_template t{
        306,
        "Gaussian Filter",
        "MS Sans Serif",
        8,
        {ui::static_text(1425, "Filter Diameter (1-999)"),
         ui::edit(1427, "", 0, style::number | style::beside),
         ui::edit(1424, "Iterations Number(1-999)", 0, style::number),
         ui::edit(1426, "Gradient  Diameter (3-99)", 0, style::beside), narrow, small_check,
         ui::group_box(9001, "Use 2D Blackman Windowing Over The Whole Image"),
         ui::radio(1432, "Whitening", 9001), ui::button(1433, "Make Filter Kernel Larger"),
         ui::ok_button(), ui::cancel_button()}};
    // Works from the template alone, without showing a dialog; a failure prints the labels that
    // were cut off.
    EXPECT_EQ(ui::fltk::clipped_labels(t), std::vector<std::string>{});
    ui::stop();
}

} // namespace
