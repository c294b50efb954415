/*
 * Gathers log entries from the log manager and shows them in a hideable tool window. The manager
 * calls log_window_callback, which hands the text to push; push copies it into a ring slot and
 * raises pending without touching any control. The dialog's timer calls refresh, which flushes the
 * manager and rebuilds the list from entries() only when the window is shown and pending is not
 * zero. Hiding keeps the dialog alive, so entries go on gathering until show(true) refreshes it
 * again.
 */
#include "pictra/log_window.h"

#include "ui/clipboard.h"
#include "ui/control.h"

#include <algorithm>
#include <cstring>

namespace {

const ui::dialog_template& resource() {
    static const ui::dialog_template t = [] {
        ui::control_template list =
            ui::list_box(qor::dlgLogView::IDC_LIST, "", 0, ui::style::extended);
        ui::control_template hide = ui::button(qor::dlgLogView::IDC_HIDE, "&Hide");
        ui::control_template copy = ui::button(qor::dlgLogView::IDC_COPY, "&Copy");
        // Placed by the size handler.
        for (ui::control_template* c : {&list, &hide, &copy})
            c->x = c->y = 0;
        return ui::dialog_template{0, "Log", "MS Sans Serif", 8, {list, hide, copy}};
    }();
    return t;
}

// The lines of one entry: split at every "\n", empty pieces included.
void add_lines(ui::control& list, const char* text) {
    // "a\n\nb" gives the rows "a", "" and "b"; a text ending in "\n" gives a blank last row.
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            list.add_string(std::string(start, std::size_t(p - start)));
            if (*p == '\0')
                return;
            start = p + 1;
        }
    }
}

// The stamp a slot holds once entry number n is committed in it.
std::uint64_t committed(std::uint32_t n) {
    // Entry 3 gives 7. The low bit is set in every result, so a zero stamp matches no entry, and
    // widening before the shift keeps the top bit of n.
    return (std::uint64_t(n) << 1) | 1u;
}

} // namespace

namespace qor {

dlgLogView::dlgLogView(ui::window* parent, log_window* collector_)
    : dialog(resource(), parent), collector(collector_) {
    set_window_styles(ui::window_style::tool_window | ui::window_style::topmost |
                      ui::window_style::resizable);
    set_window_text("Log");
    // A parent with right edge 800 and top 100 gives 550 to 900 across and 100 to 300 down, so the
    // log straddles the parent's right edge.
    const ui::rect frame = parent ? ui::rect{parent->window_rect().right - 250,
                                             parent->window_rect().top,
                                             parent->window_rect().right + 100,
                                             parent->window_rect().top + 200}
                                  : ui::rect{100, 100, 400, 350};
    move_window(frame);
    initial_size = {frame.width(), frame.height()};
    on(ui::event::clicked, IDC_HIDE, [this] { OnHide(); });
    on(ui::event::clicked, IDC_COPY, [this] { OnCopy(); });
}

bool dlgLogView::on_init_dialog() {
    dialog::on_init_dialog();
    set_client_size(initial_size);
    // The template leaves the controls at 0,0, so they are laid out here explicitly.
    on_size(initial_size.cx, initial_size.cy);
    set_timer(refresh_timer, refresh_ms);
    if (collector)
        collector->refresh();
    return false;
}

void dlgLogView::on_size(int w, int h) {
    ui::control* list = item(IDC_LIST);
    ui::control* hide = item(IDC_HIDE);
    ui::control* copy = item(IDC_COPY);
    if (!list || !hide || !copy)
        return;
    list->move({4, 4, 4 + std::max(w - 8, 0), 4 + std::max(h - 41, 0)});
    const int b = std::max(h - 41, 0);
    // For h = 200 the list ends at 163 and y = 159 + int(16 / 1.5) = 169, leaving 6 pixels above
    // and 6 below the 25-pixel buttons.
    const int y = b + int((h - b - 25) / 1.5);
    copy->move({4, y, 4 + 70, y + 25});
    hide->move({w - 78, y, w - 78 + 70, y + 25});
}

void dlgLogView::on_close() {
    // Closing only hides: the collector still owns the dialog and shows the same one later.
    OnHide();
}

void dlgLogView::on_timer(int id) {
    if (id == refresh_timer && collector)
        collector->refresh();
}

void dlgLogView::OnHide() {
    if (collector)
        collector->shown = false;
    show_window(false);
}

void dlgLogView::OnCopy() {
    const ui::control* list = item(IDC_LIST);
    if (!list)
        return;
    std::string text;
    // Selection goes by list row, so an entry of several lines can be copied in part.
    for (int i : list->sel_items())
        text += list->item_text(i) + "\n";
    if (!ui::open_clipboard(this))
        return;
    ui::empty_clipboard();
    ui::set_clipboard_text(text);
    ui::close_clipboard();
}

} // namespace qor

void log_window_callback(void* user, log_entry* entry) {
    if (user && entry)
        static_cast<log_window*>(user)->push(entry->text);
}

log_window::log_window(bool shown_, int capacity_, ui::window* parent_, log_mgr* manager)
    : capacity(capacity_), ring(unsigned(capacity_)), parent(parent_), shown(shown_),
      manager_(manager ? manager : get_log_mgr()) {
    if (shown)
        show(true);
    // Registered last, because push needs the ring ready as soon as entries arrive.
    manager_->set_callback(&log_window_callback, this);
}

log_window::~log_window() {
    // Unhooked before anything is torn down, so later entries are not sent to this object.
    manager_->set_callback(nullptr, nullptr);
    if (window)
        window->destroy_window();
}

void log_window::show(bool on) {
    shown = on;
    if (on && !window) {
        // The pointer is set before create, since on_init_dialog calls refresh, which gives up
        // without a window.
        window = std::make_unique<qor::dlgLogView>(parent, this);
        window->create(parent);
        return; // the creation filled the list
    }
    if (!window)
        return;
    window->show_window(on);
    if (on)
        refresh();
}

void log_window::push(const char* text) {
    // A full ring drops its oldest entry; null only while writers on other
    // threads hold every slot, and then this entry is lost.
    log_entry* e = ring.acquire();
    if (!e)
        return;
    // Longer text is cut to text_limit characters; the slot needs one more byte for the
    // terminator.
    const std::size_t n = strnlen(text, std::size_t(text_limit));
    std::memcpy(e->text, text, n);
    e->text[n] = '\0';
    e->length = int(n);
    ring.commit(e);
    // Counted after the commit, so a refresh that sees the count can find the entry.
    pending.fetch_add(1);
}

std::vector<std::string> log_window::entries() const {
    std::vector<std::string> out;
    const std::uint32_t last = ring.write_count.load();
    for (std::uint32_t c = ring.read_count.load(); c != last; ++c) {
        // With a ring capacity of 100, entry 205 lies in slot 5 and must carry the stamp 411.
        const std::size_t slot = c % ring.capacity;
        if (ring.ready[slot].load() != committed(c))
            continue;
        std::string text(ring.entries[slot].text);
        // A writer that took the slot meanwhile spoilt the copy.
        if (ring.ready[slot].load() == committed(c))
            out.push_back(std::move(text));
    }
    return out;
}

void log_window::refresh() {
    manager_->flush();
    if (!shown || !window || pending.load() == 0)
        return;
    ui::control* list = window->item(qor::dlgLogView::IDC_LIST);
    if (!list)
        return;
    // Cleared before the ring is read: an entry arriving during the rebuild raises it again and
    // the next tick picks it up.
    pending.store(0);
    list->set_redraw(false);
    list->reset_content();
    for (const std::string& text : entries())
        add_lines(*list, text.c_str());
    // The caret goes to the newest row; an empty list would give -1.
    if (list->count() > 0)
        list->set_caret_index(list->count() - 1);
    list->set_redraw(true);
}
