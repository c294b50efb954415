// The headless backend: no display. Modal runs, message boxes and the file and
// colour dialogs take their answers from the process's script (ui/script.h);
// without an entry they get the default answer, logged.
#include "ui/dialog.h"
#include "ui/dispatcher.h"
#include "ui/events.h"
#include "ui/menu.h"
#include "ui/progress.h"
#include "ui/property_sheet.h"
#include "ui/script.h"

#include "api/log.h"
#include "backend.h"

#include <cstdio>
#include <map>

namespace ui::detail {

namespace {

// What a script entry can be matched against: the present title, then for a dialog its template
// caption, which stays the same when the title is changed at run time, and its template id as
// decimal text.
std::vector<std::string> names_of(window &w) {
    std::vector<std::string> names{w.window_text()};
    if (auto *d = dynamic_cast<dialog *>(&w)) {
        names.push_back(d->get_template().caption);
        names.push_back(std::to_string(d->template_id()));
    }
    return names;
}

// Of a sheet only the active page is painted, and a sheet without one is left alone. Windows that
// are neither sheet nor dialog are ignored.
void repaint(window &w) {
    if (auto *s = dynamic_cast<property_sheet *>(&w)) {
        if (dialog *p = s->get_active_page())
            p->paint_controls();
    } else if (auto *d = dynamic_cast<dialog *>(&w)) {
        d->paint_controls();
    }
}

// Accepting as Enter on OK would; a sheet runs its OK.
void accept(window &w) {
    if (auto *s = dynamic_cast<property_sheet *>(&w))
        s->press_ok();
    else if (auto *d = dynamic_cast<dialog *>(&w))
        d->send_command(IDOK);
}

// A sheet first goes through its own cancel and is ended directly only if that left it open. A
// dialog is ended at once, with no cancel command sent to it.
void force_cancel(window &w) {
    if (auto *s = dynamic_cast<property_sheet *>(&w)) {
        s->press_cancel();
        if (!s->ended())
            s->end_dialog(IDCANCEL);
    } else if (auto *d = dynamic_cast<dialog *>(&w)) {
        d->end_dialog(IDCANCEL);
    }
}

// Gives 0 for a window that is neither a sheet nor a dialog.
int result_of(window &w) {
    if (auto *s = dynamic_cast<property_sheet *>(&w))
        return s->result();
    if (auto *d = dynamic_cast<dialog *>(&w))
        return d->result();
    return 0;
}

// Each prompt follows one pattern: ask the script for an entry, check the answer against what was
// offered, fall back to a default without one, and record what was shown together with the result.
// Nothing here waits for a user.
class headless_backend final : public backend {
  public:
    backend_kind kind() const override { return backend_kind::headless; }

    void run_modal(window &w) override {
        script &s = headless_script();
        script::entry e{script::entry_kind::dialog};
        bool scripted = s.take(script::entry_kind::dialog, names_of(w), e);
        // Taken before the actions run, since an action may change the title; failures and the
        // record then carry the name the dialog opened with.
        const std::string name = w.window_text();
        if (scripted) {
            const auto &actions = e.steps.actions();
            for (size_t i = 0; i < actions.size(); ++i) {
                // Tested before each action, because the one before may have closed the window. If
                // the third of five actions ends it, the loop stops at i = 3 and reports 2 left.
                if (w.modal_ended()) {
                    s.fail("dialog \"" + name + "\" ended with " +
                           std::to_string(actions.size() - i) + " script actions left");
                    break;
                }
                dispatch([&] { actions[i](w); });
                // No display asks for a paint, so the controls are painted after every action,
                // even the one that ended the window.
                repaint(w);
            }
            // An entry need not close the dialog itself: OK is pressed for it. If OK is refused,
            // that counts as a script failure and the dialog is cancelled, so that the caller gets
            // control back.
            if (!w.modal_ended()) {
                accept(w);
                if (!w.modal_ended()) {
                    s.fail("dialog \"" + name + "\" stays open after its script entry");
                    force_cancel(w);
                }
            }
        } else {
            get_log()
                .set_level(3)
                .write("Headless: dialog \"")
                .write(name)
                .write("\" accepted unscripted");
            accept(w);
            if (!w.modal_ended()) {
                get_log()
                    .set_level(2)
                    .write("Headless: dialog \"")
                    .write(name)
                    .write("\" refused OK; ends IDCANCEL");
                force_cancel(w);
            }
        }
        s.record({shown_kind::dialog, name, 0, {}, result_of(w), scripted});
    }

    int message_box(const std::string &text, const std::string &caption, unsigned type,
                    window *) override {
        script &s = headless_script();
        script::entry e{script::entry_kind::message};
        bool scripted = s.take(script::entry_kind::message, {text}, e);
        // Keeps only the button set; icon and default-button flags would defeat the comparisons
        // below.
        unsigned buttons = type & MB_TYPEMASK;
        // The default declines where the box allows it: No before Cancel, Cancel before OK.
        int fallback = buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO
                       : buttons == MB_OKCANCEL                         ? IDCANCEL
                                                                        : IDOK;
        int answer = fallback;
        if (scripted) {
            answer = e.button;
            // A scripted answer must be a button the box has. IDYES for an MB_OKCANCEL box is
            // reported and becomes IDCANCEL, so the caller never sees an answer outside its own
            // choices.
            if (!offers(buttons, answer)) {
                s.fail((e.source.empty() ? "" : e.source + ": ") + "answer " +
                       std::to_string(answer) + " is no button of the box \"" + text + "\"");
                answer = fallback;
            }
        } else {
            get_log()
                .set_level(3)
                .write("Headless: message \"")
                .write(text)
                .write("\" answered ")
                .write(answer);
        }
        s.record({shown_kind::message, caption, type, text, answer, scripted});
        return answer;
    }

    file_answer file_dialog(const file_request &r) override {
        script &s = headless_script();
        script::entry e{script::entry_kind::file};
        bool scripted = s.take(script::entry_kind::file, {r.title}, e);
        file_answer a;
        if (scripted && !e.cancel) {
            a.ok = true;
            a.names = e.names;
            // An entry without a positive filter index keeps the one the caller asked for.
            a.filter_index = e.filter_index > 0 ? e.filter_index : r.filter_index;
            // Several names for a single-file request are a script failure; the first is kept so
            // that the caller still gets one file.
            if (!r.multi && a.names.size() > 1) {
                s.fail((e.source.empty() ? "" : e.source + ": ") + "file dialog \"" + r.title +
                       "\" takes one file");
                a.names.resize(1);
            }
        } else if (!scripted) {
            get_log()
                .set_level(3)
                .write("Headless: file dialog \"")
                .write(r.title)
                .write("\" cancelled");
        }
        // The record holds the folder, name and filter index of the request, not those of the
        // answer, so a script can check what the program proposed.
        shown_record shown{shown_kind::file, r.title, 0, {}, a.ok ? IDOK : IDCANCEL, scripted};
        shown.folder = r.dir;
        shown.file_name = r.name;
        if (r.filters)
            shown.filters = *r.filters;
        shown.filter_index = r.filter_index;
        s.record(std::move(shown));
        return a;
    }

    bool color_dialog(colorref &c, window *) override {
        // Saved first, because c is both the proposed colour and the place for the answer.
        const colorref initial = c;
        script &s = headless_script();
        script::entry e{script::entry_kind::color};
        bool scripted = s.take(script::entry_kind::color, {}, e);
        bool ok = scripted && !e.cancel;
        if (ok)
            c = e.color;
        if (!scripted)
            get_log().set_level(3).write("Headless: colour dialog cancelled");
        shown_record shown{shown_kind::color, "Color", 0, {}, ok ? IDOK : IDCANCEL, scripted};
        shown.initial_color = initial;
        s.record(std::move(shown));
        return ok;
    }

    int track_popup_menu(menu &m, point, window *) override {
        script &s = headless_script();
        script::entry e{script::entry_kind::popup};
        bool scripted = s.take(script::entry_kind::popup, {}, e);
        int id = scripted ? e.button : 0;
        // 0 stands for a dismissed menu and needs no lookup. Any other id must be in the menu, or
        // the menu counts as dismissed.
        if (scripted && id != 0 && !m.find_command(id)) {
            s.fail("command " + std::to_string(id) + " is not in the popup menu");
            id = 0;
        }
        if (!scripted)
            get_log().set_level(3).write("Headless: popup menu dismissed");
        s.record({shown_kind::popup, "", 0, {}, id, scripted});
        return id;
    }

    // The bar's headless form: a line on stderr whenever its whole percentage
    // changes, so a long step shows it is alive without flooding the output.
    void open_progress(progress_ctrl &p) override { shown_percent_[&p] = -1; }
    // Once its entry is gone, later changes of this bar print nothing.
    void close_progress(progress_ctrl &p) override { shown_percent_.erase(&p); }
    void progress_changed(progress_ctrl &p) override {
        // Widened before subtracting, so that a range such as -2000000000 to 2000000000 does not
        // overflow an int.
        const long long span = (long long)p.upper() - p.lower();
        // An empty range counts as complete, which also avoids dividing by zero. Otherwise the
        // division truncates: in a range of 0 to 200, positions 50 and 51 both give 25, so the
        // step between them prints nothing.
        const int percent =
            span == 0 ? 100 : int(((long long)p.get_pos() - p.lower()) * 100 / span);
        auto it = shown_percent_.find(&p);
        if (it == shown_percent_.end() || it->second == percent)
            return;
        it->second = percent;
        std::fprintf(stderr, "%s: progress %d%%\n", app_name().c_str(), percent);
    }

    // Without a user nothing more comes: the work queued now is done, then the
    // program goes on to its exit.
    void run_loop(window &) override {
        // Work may queue more work, hence several turns; the fixed count ends the loop even if
        // something keeps posting.
        for (int turn = 0; turn < 64; ++turn)
            do_events();
    }

  private:
    // The last percentage printed for each open bar, -1 before the first. The address serves only
    // as a key.
    std::map<const progress_ctrl *, int> shown_percent_;
    // Each set contains the default that message_box() picks for it, so replacing a refused answer
    // always gives a valid one.
    static bool offers(unsigned buttons, int answer) {
        switch (buttons) {
        case MB_OKCANCEL:
            return answer == IDOK || answer == IDCANCEL;
        case MB_YESNO:
            return answer == IDYES || answer == IDNO;
        case MB_YESNOCANCEL:
            return answer == IDYES || answer == IDNO || answer == IDCANCEL;
        default:
            return answer == IDOK;
        }
    }
};

} // namespace

std::unique_ptr<backend> make_headless() {
    return std::make_unique<headless_backend>();
}

} // namespace ui::detail
