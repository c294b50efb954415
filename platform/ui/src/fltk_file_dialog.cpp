// File dialog of the fltk backend: the folder shown, its list, the name box
// and the type list over the model (ui/file_chooser.h), which decides what a
// typed name means. Nothing of a file's content is shown.
#include "ui/common_dialogs.h"
#include "ui/file_chooser.h"

#include "backend.h"
#include "fltk_internal.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Output.H>

#include <vector>

namespace ui::fltk_detail {

namespace {

// The size at opening. The constructor places the controls from these numbers, and later resizes
// are FLTK's work through resizable().
constexpr int dialog_w = 560, dialog_h = 400;

// A thin view: the model holds folder, entries, filter and name text, and show_folder copies them
// into the widgets. List row i + 1 always stands for model entry i, so the row number is enough to
// act on an entry. The static callbacks get the window as their data, and finish leaves the result
// in answer for choose_files to read.
class file_window : public Fl_Double_Window {
  public:
    file_window(file_chooser &m, const std::string &title)
        : Fl_Double_Window(dialog_w, dialog_h), model(m) {
        copy_label(title.c_str());
        const int W = dialog_w, H = dialog_h;
        folder_box = new Fl_Output(80, 10, W - 150, 26, "Look in:");
        up_button = new Fl_Button(W - 62, 10, 52, 26, "Up");
        list = model.multi()
                   ? static_cast<Fl_Browser *>(new Fl_Multi_Browser(10, 44, W - 20, H - 134))
                   : new Fl_Hold_Browser(10, 44, W - 20, H - 134);
        name = new Fl_Input(100, H - 80, W - 210, 26, "File name:");
        ok = new Fl_Button(W - 100, H - 80, 90, 26, model.open() ? "Open" : "Save");
        types = new Fl_Choice(100, H - 44, W - 210, 26, "Files of type:");
        cancel = new Fl_Button(W - 100, H - 44, 90, 26, "Cancel");
        end();
        // The list takes up the extra space when the window grows.
        resizable(list);
        size_range(360, 240);
        // Enter must submit even when the text was not edited, as after picking a file in the
        // list.
        name->when(FL_WHEN_ENTER_KEY_ALWAYS);
        name->callback(on_name, this);
        ok->callback(on_ok, this);
        cancel->callback(on_cancel, this);
        up_button->callback(on_up, this);
        // FL_WHEN_NOT_CHANGED is needed for the double click: its second click lands on a row that
        // is already selected, and on_list would otherwise not hear of it.
        list->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
        list->callback(on_list, this);
        types->callback(on_type, this);
        callback(on_cancel, this); // the close box
        for (const auto &f : model.filters())
            types->add(menu_text(f.label).c_str());
        if (model.filters().empty())
            types->deactivate();
        name->value(model.name_text().c_str());
        show_folder();
    }

    int handle(int e) override {
        if (e == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
            finish(false, {});
            return 1;
        }
        // Enter arrives here as a shortcut when the focused widget did not use it, for example
        // from the list.
        if (e == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            submit();
            return 1;
        }
        return Fl_Double_Window::handle(e);
    }

    // The name box takes the keys, its text selected so that typing replaces it.
    void name_focus() {
        name->take_focus();
        // The cursor goes to the end and the mark to 0, which selects the whole text.
        name->position(name->size(), 0);
    }

    // A reference, so the model has to outlive the window; choose_files declares it first.
    file_chooser &model;
    bool done = false;
    detail::file_answer answer;

  private:
    void show_folder() {
        folder_box->value(model.folder().c_str());
        list->clear();
        for (const auto &e : model.entries()) {
            // The slash is for the eye. Activation goes by row number and never parses this line.
            const std::string line = e.folder ? e.name + "/" : e.name;
            // A leading '@' starts a format code in an FLTK browser, and "@." ends the codes. A
            // file "@home" is added as "@.@home" and shows as "@home".
            list->add((line[0] == '@' ? "@." + line : line).c_str());
        }
        // The model counts filters from 1 and the choice from 0; with index 0 the choice is left
        // alone.
        if (model.filter_index() > 0)
            types->value(model.filter_index() - 1);
        name->value(model.name_text().c_str());
    }

    void finish(bool ok_, std::vector<std::string> paths) {
        answer.ok = ok_;
        answer.names = std::move(paths);
        // The reported index is at least 1, also after Cancel.
        answer.filter_index = model.filter_index() > 0 ? model.filter_index() : 1;
        done = true;
    }

    // stay leaves the widgets as they are. Any other outcome short of acceptance may have changed
    // the model's folder or filter, so the view is reloaded.
    void take(const file_chooser::outcome &o) {
        if (o.what == file_chooser::outcome::accepted)
            finish(true, o.paths);
        else if (o.what != file_chooser::outcome::stay)
            show_folder();
    }

    // The name box's text; an empty box enters the folder picked in the list.
    void submit() {
        // Copied, because show_folder may replace the text in the name box while the outcome is
        // handled.
        const std::string typed = name->value() ? name->value() : "";
        if (file_chooser::split_names(typed).empty()) {
            // The browser's value is 0 when no row is selected, which gives -1 here. A selected
            // file does nothing in this branch; a folder is entered.
            const int row = list->value() - 1;
            if (row >= 0 && row < int(model.entries().size()) &&
                model.entries()[size_t(row)].folder)
                take(model.activate(row));
            return;
        }
        // The model takes the text before submit, since show_folder refills the box from
        // model.name_text().
        model.set_name_text(typed);
        take(model.submit(typed));
    }

    std::vector<int> picked_rows() const {
        std::vector<int> rows;
        for (int i = 1; i <= list->size(); ++i)
            if (list->selected(i))
                rows.push_back(i - 1);
        return rows;
    }

    static void on_name(Fl_Widget *, void *d) { static_cast<file_window *>(d)->submit(); }
    static void on_ok(Fl_Widget *, void *d) { static_cast<file_window *>(d)->submit(); }
    static void on_cancel(Fl_Widget *, void *d) {
        static_cast<file_window *>(d)->finish(false, {});
    }
    static void on_up(Fl_Widget *, void *d) {
        auto *w = static_cast<file_window *>(d);
        // When the model reports that it did not move up, the list and its selection are left
        // untouched.
        if (w->model.up())
            w->show_folder();
    }
    static void on_type(Fl_Widget *, void *d) {
        auto *w = static_cast<file_window *>(d);
        w->model.choose_filter(w->types->value() + 1);
        w->show_folder();
    }
    static void on_list(Fl_Widget *, void *d) {
        auto *w = static_cast<file_window *>(d);
        const int row = w->list->value() - 1;
        // A double click acts on the release of its second click. A row of -1 means that the list
        // has no selection.
        if (Fl::event_clicks() > 0 && Fl::event() == FL_RELEASE && row >= 0) {
            // Resets the click count, so that a further quick click in the newly filled list is
            // not taken for another double click.
            Fl::event_clicks(0);
            w->take(w->model.activate(row));
            return;
        }
        // A single click changes the selection, and the model turns the picked rows into the text
        // for the name box.
        w->model.pick(w->picked_rows());
        w->name->value(w->model.name_text().c_str());
    }

    Fl_Output *folder_box;
    Fl_Button *up_button, *ok, *cancel;
    Fl_Browser *list;
    Fl_Input *name;
    Fl_Choice *types;
};

} // namespace

detail::file_answer choose_files(const detail::file_request &r) {
    file_chooser model(r.open, r.multi, r.filters ? *r.filters : std::vector<filter_entry>{},
                       r.filter_index, r.dir, r.name);
    // With no current group the window is made top-level and does not become a child of a group
    // left open elsewhere.
    Fl_Group::current(nullptr);
    file_window win(model, r.title);
    win.set_modal();
    centre_on_owner(win, r.owner);
    win.show();
    win.name_focus();
    // Waiting in slices of half a second lets the conditions be checked again without an event. If
    // the window is hidden with done unset, answer is still as constructed.
    while (!win.done && win.shown())
        Fl::wait(0.5);
    win.hide();
    return win.answer;
}

} // namespace ui::fltk_detail
