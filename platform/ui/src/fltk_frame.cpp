// Frames of the fltk backend: the window with its menu bar, the tool bars' row
// and the status bar; the view's widget is placed by the model's layout.
#include "ui/bars.h"
#include "ui/dispatcher.h"
#include "ui/fltk_backend.h"
#include "ui/frame.h"
#include "ui/framework.h"
#include "ui/menu.h"
#include "ui/view.h"

#include "fltk_internal.h"
#include "text_utf8.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/x.H>

#include <cctype>
#include <cstdint>

namespace ui::fltk_detail {

namespace {

// The menu bar is added on top of the model's rectangle, so the FLTK window is higher by
// menu_height when there is a menu. The tool bar and the status bar lie inside the rectangle.
constexpr int menu_height = 25;
constexpr int toolbar_height = 30;
constexpr int status_height = 22;
constexpr int indicator_width = 56;

// Menu texts as FLTK shows them: the key text after a gap (text only, no binding).
// '&' before a letter or digit marks the mnemonic and "&&" is one '&', in both;
// any other '&' ("Align & Copy") is a plain one, which FLTK wants doubled.
std::string item_label(const std::string &text) {
    // Converted first, so that the byte tests below are sound: in UTF-8 no byte of a multi-byte
    // character equals a tab or '&'.
    const std::string in = detail::to_utf8(text);
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\t') {
            out += "    ";
        } else if (c != '&') {
            out += c;
        } else if (i + 1 < in.size() && in[i + 1] == '&') {
            out += "&&";
            // Both ampersands are used up here. Otherwise the second one in "R&&D" would be read
            // as a mnemonic mark on the D.
            ++i;
        } else if (i + 1 < in.size() && std::isalnum(static_cast<unsigned char>(in[i + 1]))) {
            out += '&';
        } else {
            out += "&&";
        }
    }
    return out;
}

// Flattens the menu tree into FLTK's array form: a submenu is its title, its items and an item
// without text as terminator. File with Open and Exit becomes File, Open, Exit, end. The items
// point into labels, which is a deque because push_back there does not move the strings already
// stored; in a vector, growth would leave the pointers dangling.
void add_items(const menu &m, std::vector<Fl_Menu_Item> &items, std::deque<std::string> &labels,
               Fl_Callback *cb) {
    const size_t first = items.size(); // a divider hangs on an item of this menu, never its title
    for (const auto &it : m.items()) {
        if (it.separator()) {
            // FLTK draws a divider as a flag on the item before it. A separator that comes first
            // in its menu, or right after a submenu's terminator, has no item to carry the flag
            // and leaves no line.
            if (items.size() > first && items.back().text)
                items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        labels.push_back(item_label(it.text));
        Fl_Menu_Item fi{};
        fi.text = labels.back().c_str();
        if (it.popup) {
            fi.flags = FL_SUBMENU;
            if (it.flags & MF_GRAYED)
                fi.flags |= FL_MENU_INACTIVE;
            items.push_back(fi);
            add_items(*it.popup, items, labels, cb);
            items.push_back(Fl_Menu_Item{}); // end of the submenu
            continue;
        }
        fi.callback_ = cb;
        // The command id travels in the user data pointer; on_item, popup_menu and describe_items
        // turn it back into a number.
        fi.user_data_ = reinterpret_cast<void *>(std::intptr_t(it.id));
        if (it.flags & (MF_GRAYED | MF_DISABLED))
            fi.flags |= FL_MENU_INACTIVE;
        // FLTK shows a check mark on toggle items alone, so a checked item gets both flags.
        if (it.flags & MF_CHECKED)
            fi.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
        items.push_back(fi);
    }
}

// Rebuilding frees the old items and labels, so a bar that shows them must be given
// menu_items.data() again straight afterwards. The last empty item ends the whole array.
void build_items(const menu &m, native &n, Fl_Callback *cb) {
    n.menu_items.clear();
    n.menu_labels.clear();
    add_items(m, n.menu_items, n.menu_labels, cb);
    n.menu_items.push_back(Fl_Menu_Item{});
}

void on_item(Fl_Widget *w, void *data);

// A menu bar whose items take their states from the model before it opens.
class menu_bar_widget : public Fl_Menu_Bar {
  public:
    menu_bar_widget(native *n, int w) : Fl_Menu_Bar(0, 0, w, menu_height), owner(n) {}
    int handle(int e) override {
        // These are the events that can open a menu: a press on the bar, or a shortcut with Alt.
        // The refresh has to come before the base class handles the event, or the menu would open
        // with stale states.
        if (owner && owner->model &&
            (e == FL_PUSH || (e == FL_SHORTCUT && (Fl::event_state() & FL_ALT))))
            refresh();
        return Fl_Menu_Bar::handle(e);
    }
    void refresh() {
        ui::window &w = *owner->model;
        if (ui::menu *m = w.get_menu()) {
            // The window gets to update its item states first, and the array is then built from
            // the result.
            dispatch([&] { w.init_menu_popup(*m); });
            build_items(*m, *owner, on_item);
            // The vector may have moved its storage while it was rebuilt, so the bar is pointed at
            // it anew.
            menu(owner->menu_items.data());
        }
    }
    native *owner;
};

void on_item(Fl_Widget *w, void *data) {
    auto *bar = static_cast<menu_bar_widget *>(w);
    int id = int(reinterpret_cast<std::intptr_t>(data));
    // close_frame and detach_menu_bar clear owner, and a bar that lives on after them must not
    // reach the model.
    if (bar->owner && bar->owner->model)
        bar->owner->model->user_command(id);
}

class frame_fl_window : public Fl_Double_Window {
  public:
    frame_fl_window(native *n, int w, int h) : Fl_Double_Window(w, h), owner(n) {}
    int handle(int e) override;
    void resize(int x, int y, int w, int h) override;
    // Set to null by close_frame. The window can live a little longer than its frame, so handle
    // and resize test it.
    native *owner;
    bool quiet = false; // a resize the model asked for
};

class tool_button : public Fl_Button {
  public:
    // Tool bar buttons never take the keyboard focus: keys belong to the view.
    tool_button(int x, int y, int w, int h, tool_bar *b, int i)
        : Fl_Button(x, y, w, h), bar(b), index(i) {
        clear_visible_focus();
    }
    // Reports the button under the pointer to the bar, and -1 when the pointer leaves. The base
    // class still gets the event for its own drawing.
    int handle(int e) override {
        if (bar && e == FL_ENTER)
            bar->user_hover(index);
        else if (bar && e == FL_LEAVE)
            bar->user_hover(-1);
        return Fl_Button::handle(e);
    }
    tool_bar *bar;
    // The place in the bar's button list, with the gaps counted, and not the place among the
    // toolbar's children.
    int index;
};

void on_tool(Fl_Widget *w, void *) {
    auto *b = static_cast<tool_button *>(w);
    if (b->bar)
        b->bar->user_click(b->index);
}

// The model decides what closing means. As this replaces FLTK's default callback, the window stays
// up until the model closes it.
void on_frame_close(Fl_Widget *, void *data) {
    if (auto *n = static_cast<native *>(data); n && n->model)
        n->model->user_close();
}

std::string percent_decoded(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Three characters become one, so "/a%20b" gives "/a b". A '%' with fewer than two
        // characters after it is copied unchanged.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> dropped_paths(const char *text) {
    std::vector<std::string> paths;
    std::string all = text ? text : "";
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find_first_of("\r\n", start);
        std::string line =
            all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? all.size() : end + 1;
        // A "\r\n" pair is split at both characters and yields an empty line between them, which
        // is dropped here together with '#' comment lines.
        if (line.empty() || line[0] == '#')
            continue;
        if (line.compare(0, 7, "file://") == 0) {
            line = line.substr(7);
            size_t slash = line.find('/'); // file://host/path
            line = slash == std::string::npos ? line : line.substr(slash);
        }
        paths.push_back(percent_decoded(line));
    }
    return paths;
}

int frame_fl_window::handle(int e) {
    native *n = owner;
    if (n && n->frame && n->frame->accepts_files()) {
        // Returning 1 accepts the drag. FLTK then delivers the dropped text as an FL_PASTE event,
        // which is taken below.
        if (e == FL_DND_ENTER || e == FL_DND_DRAG || e == FL_DND_LEAVE || e == FL_DND_RELEASE)
            return 1;
        if (e == FL_PASTE) {
            n->frame->user_drop_files(dropped_paths(Fl::event_text()));
            return 1;
        }
    }
    // A key that the focused widget left goes to the active view, as if the view
    // had the focus, before the toolkit moves the focus with Tab; Alt keys stay
    // with the menu bar.
    if (e == FL_KEYBOARD && n && n->frame && !(Fl::event_state() & FL_ALT))
        if (view *v = n->frame->get_active_view()) {
            msg m;
            // A key that key_message does not translate falls through to the toolkit.
            if (key_message(e, m)) {
                v->user_key(m);
                return 1;
            }
        }
    int taken = Fl_Double_Window::handle(e);
    // Read again, because the event may have run a command that closed the frame, and close_frame
    // sets owner to null. The window itself still exists, as its deletion is deferred.
    n = owner;
    // The frame gets a key last, when neither the view nor the toolkit has taken it.
    if (!taken && n && n->frame && (e == FL_KEYBOARD || e == FL_SHORTCUT)) {
        msg m;
        if (key_message(e, m)) {
            n->frame->user_key(m);
            return 1;
        }
    }
    return taken;
}

// Places the bars from the window's current size. Callers make sure that n.frame is set; a missing
// window or bar is skipped.
void layout(native &n) {
    Fl_Window *win = n.win;
    if (!win)
        return;
    const int W = win->w(), H = win->h();
    if (n.menubar)
        n.menubar->resize(0, 0, W, n.menu_h);
    frame_window &f = *n.frame;
    // The row is shown as soon as one tool bar is visible, since the bars share it.
    bool bars = false;
    for (auto &b : f.tool_bars())
        bars = bars || b->visible();
    if (n.toolbar) {
        n.toolbar->resize(0, n.menu_h, W, toolbar_height);
        bars ? n.toolbar->show() : n.toolbar->hide();
    }
    status_bar *s = f.get_status_bar();
    if (n.statusbar) {
        n.statusbar->resize(0, H - status_height, W, status_height);
        int x = W;
        // The panes are placed from the right edge and pane 0 gets what is left. With W 800 and
        // three panes, pane 2 starts at 744, pane 1 at 688, and pane 0 runs from 2 with a width of
        // 684.
        for (int i = n.statusbar->children() - 1; i >= 1; --i) {
            x -= indicator_width;
            n.statusbar->child(i)->resize(x, H - status_height + 1, indicator_width - 2,
                                          status_height - 2);
        }
        if (n.statusbar->children() > 0)
            n.statusbar->child(0)->resize(2, H - status_height + 1, std::max(10, x - 4),
                                          status_height - 2);
        s && s->visible() ? n.statusbar->show() : n.statusbar->hide();
    }
    win->redraw();
}

void frame_fl_window::resize(int x, int y, int w, int h) {
    // The base class goes first, because layout reads the new size from the window.
    Fl_Double_Window::resize(x, y, w, h);
    native *n = owner;
    if (!n || !n->frame)
        return;
    layout(*n);
    // The model's rectangle leaves out the menu bar: y 100 and h 625 with a menu of 25 give top
    // 125 and bottom 725, a height of 600. Resizes that sync_frame makes are not reported back.
    if (shown() && !quiet)
        n->frame->user_moved({x, y + n->menu_h, x + w, y + h});
}

// A key for what makes build_bars necessary: visibility, button ids, whether the first button has
// a picture, and the pane count. A visible bar with buttons 5, a gap and 7, without pictures, plus
// two panes gives "B5,0,7,p0S2". Enabled and checked states and pane texts are left out, as
// sync_bars updates them in place.
std::string shape_of(frame_window &f) {
    std::string s;
    for (auto &b : f.tool_bars()) {
        s += b->visible() ? "B" : "b";
        for (int id : b->buttons())
            s += std::to_string(id) + ",";
        s += "p" + std::to_string(b->picture(0) != nullptr);
    }
    if (status_bar *st = f.get_status_bar())
        s += "S" + std::to_string(st->count());
    return s;
}

std::unique_ptr<Fl_RGB_Image> image_of(const icon_picture &p) {
    auto *data = new uchar[size_t(p.width) * size_t(p.height) * 4];
    for (size_t i = 0; i < size_t(p.width) * size_t(p.height); ++i) {
        std::uint32_t v = p.argb[i];
        // Reorders ARGB words into the RGBA bytes that FLTK reads: 0x80FF0000 becomes FF 00 00 80.
        data[4 * i] = uchar(v >> 16);
        data[4 * i + 1] = uchar(v >> 8);
        data[4 * i + 2] = uchar(v);
        data[4 * i + 3] = uchar(v >> 24);
    }
    auto img = std::make_unique<Fl_RGB_Image>(data, p.width, p.height, 4);
    // Hands the pixel array to the image, which then deletes it; without this it would leak.
    img->alloc_array = 1;
    return img;
}

void build_bars(native &n) {
    frame_window &f = *n.frame;
    // Clearing makes a group its own resizable again: the window's resizes would
    // stretch the buttons and panes, which layout places itself.
    n.toolbar->clear();
    n.toolbar->resizable(nullptr);
    n.statusbar->clear();
    n.statusbar->resizable(nullptr);
    // Emptied after the buttons are gone, because the buttons point to these images without owning
    // them.
    n.pictures.clear();
    n.toolbar->begin();
    int x = 4;
    for (auto &b : f.tool_bars()) {
        if (!b->visible())
            continue;
        const auto &ids = b->buttons();
        for (int i = 0; i < int(ids.size()); ++i) {
            // An id of 0 is a gap: it takes 8 pixels and makes no widget, while i still counts it.
            if (ids[size_t(i)] == 0) {
                x += 8;
                continue;
            }
            const icon_picture *pic = b->picture(i);
            std::string text = b->tooltip(i);
            // The text falls back from the tooltip to the command's prompt and then to the bare
            // id, so a button without a picture has a label to show.
            if (text.empty())
                text = prompt_of(ids[size_t(i)]);
            if (text.empty())
                text = std::to_string(ids[size_t(i)]);
            // Picture buttons are 26 wide. Text buttons fit their text plus 12, up to 120.
            int w = pic ? 26 : std::min(120, text_width(text) + 12);
            auto *btn = new tool_button(x, n.menu_h + 2, w, toolbar_height - 4, b.get(), i);
            btn->box(FL_THIN_UP_BOX);
            btn->down_box(FL_THIN_DOWN_BOX);
            btn->labelsize(11);
            btn->callback(on_tool);
            btn->copy_tooltip(detail::to_utf8(b->tooltip(i)).c_str());
            if (pic && pic->width > 0) {
                n.pictures.push_back(image_of(*pic));
                btn->image(n.pictures.back().get());
            } else {
                btn->copy_label(detail::to_utf8(text).c_str());
            }
            x += w + 2;
        }
        x += 12; // bars in one fixed row
    }
    n.toolbar->end();
    n.statusbar->begin();
    if (status_bar *s = f.get_status_bar())
        for (int i = 0; i < s->count(); ++i) {
            // The size is a placeholder; layout gives the panes their real places.
            auto *box = new Fl_Box(0, 0, 10, 10);
            box->box(FL_THIN_DOWN_BOX);
            box->labelsize(12);
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        }
    n.statusbar->end();
    // Stored last, so that sync_bars does not rebuild until the shape changes again.
    n.bars_shape = shape_of(f);
}

void sync_bars(native &n) {
    frame_window &f = *n.frame;
    // Rebuilding deletes the button widgets, so it is kept for a change of shape. Other changes
    // are applied to the existing widgets below.
    if (shape_of(f) != n.bars_shape)
        build_bars(n);
    for (int i = 0; i < n.toolbar->children(); ++i) {
        auto *b = dynamic_cast<tool_button *>(n.toolbar->child(i));
        if (!b)
            continue;
        // State is written when it differs, which avoids needless redraws on repeated syncs.
        bool on = b->bar->enabled(b->index);
        if (on != bool(b->active()))
            on ? b->activate() : b->deactivate();
        if (b->value() != int(b->bar->checked(b->index)))
            b->value(b->bar->checked(b->index));
    }
    if (status_bar *s = f.get_status_bar())
        for (int i = 0; i < s->count() && i < n.statusbar->children(); ++i) {
            Fl_Widget *box = n.statusbar->child(i);
            std::string text = detail::to_utf8(s->pane_text(i));
            // A pane has no label before its first text, hence the null test ahead of the
            // comparison.
            if (!box->label() || text != box->label()) {
                box->copy_label(text.c_str());
                box->redraw();
            }
        }
    // Runs on every sync, since the status bar can be shown or hidden without a change of shape.
    layout(n);
}

} // namespace

void open_frame(native &n) {
    frame_window &f = *n.frame;
    const rect &r = f.window_rect();
    n.menu_h = f.get_menu() ? menu_height : 0;
    // No group may be current here, or the new window would become its child.
    Fl_Group::current(nullptr);
    auto *win = new frame_fl_window(&n, r.width(), r.height() + n.menu_h);
    n.win = win;
    // A new group makes itself current, so each one is ended at once to keep the next widget out
    // of it.
    n.toolbar = new Fl_Group(0, n.menu_h, r.width(), toolbar_height);
    n.toolbar->end();
    n.statusbar = new Fl_Group(0, r.height() + n.menu_h - status_height, r.width(), status_height);
    n.statusbar->end();
    win->end();
    // Without a resizable widget FLTK pins the size hints at every resize the
    // program makes, and the window manager then refuses sizing and maximising.
    // Every child is placed by layout and the model after each resize.
    win->resizable(win);
    win->size_range(240, 160);
    win->callback(on_frame_close, &n);
    win->position(r.left, std::max(0, r.top - n.menu_h));
    win->copy_label(detail::to_utf8(f.window_text()).c_str());
    // The order matters: sync_menu creates the bar and grows the window by its height, though the
    // size above already allows for it. sync_frame then sets the window to the model's rectangle
    // plus one menu height.
    sync_menu(n);
    sync_frame(n);
}

// Brings the window in line with the model. It can be called repeatedly, since title, place and
// enabled state are touched where they differ.
void sync_frame(native &n) {
    if (!n.win || !n.frame)
        return;
    frame_window &f = *n.frame;
    Fl_Window *win = n.win;
    std::string title = detail::to_utf8(f.window_text());
    if (!win->label() || title != win->label())
        win->copy_label(title.c_str());
    const rect &r = f.window_rect();
    if (win->x() != r.left || win->y() != r.top - n.menu_h || win->w() != r.width() ||
        win->h() != r.height() + n.menu_h) {
        auto *fw = static_cast<frame_fl_window *>(win);
        fw->quiet = true; // the model knows the place already
        win->resize(r.left, r.top - n.menu_h, r.width(), r.height() + n.menu_h);
        fw->quiet = false;
    }
    if (f.enabled() != bool(win->active()))
        f.enabled() ? win->activate() : win->deactivate();
    // The bars are brought up to date before the visibility changes, so a window appears with its
    // final contents.
    sync_bars(n);
    if (f.visible() && !win->shown())
        win->show();
    else if (!f.visible() && win->shown())
        win->hide();
}

void sync_menu(native &n) {
    window &w = *n.model;
    menu *m = w.get_menu();
    if (!n.win)
        return;
    if (m && !n.menubar) {
        // The bar goes above the client area: the window grows, its children move down.
        for (int i = 0; i < n.win->children(); ++i) {
            Fl_Widget *c = n.win->child(i);
            c->position(c->x(), c->y() + menu_height);
        }
        n.menu_h = menu_height;
        // Children's coordinates are relative to the window, so the origin of the client area
        // moves down with them.
        n.origin_y += menu_height;
        if (n.sheet) // pages made already moved down with their groups
            for (int i = 0; i < n.sheet->get_page_count(); ++i)
                if (native *pn = of(*n.sheet->get_page(i)))
                    pn->origin_y += menu_height;
        n.win->begin();
        n.menubar = new menu_bar_widget(&n, n.win->w());
        n.win->end();
        // The top edge stays and the bottom moves down, so the client area keeps its height. If a
        // frame is shown, its resize reports a rectangle that starts one menu height lower.
        n.win->size(n.win->w(), n.win->h() + menu_height);
    }
    if (n.menubar && m) {
        auto *bar = static_cast<menu_bar_widget *>(n.menubar);
        // This frees the array that the bar may still be showing; the menu() call must follow
        // directly.
        build_items(*m, n, on_item);
        bar->menu(n.menu_items.data());
        bar->redraw();
    } else if (n.menubar && !m) {
        n.menubar->menu(nullptr);
        n.menubar->hide();
    }
    if (n.frame)
        layout(n);
}

// Cuts the back pointers before anything else, because FLTK deletes the widgets later and events
// may still reach them after the model's objects are gone.
void close_frame(native &n) {
    if (n.menubar)
        static_cast<menu_bar_widget *>(n.menubar)->owner = nullptr;
    if (n.toolbar)
        for (int i = 0; i < n.toolbar->children(); ++i)
            if (auto *b = dynamic_cast<tool_button *>(n.toolbar->child(i)))
                b->bar = nullptr;
    if (n.win) {
        static_cast<frame_fl_window *>(n.win)->owner = nullptr;
        n.win->callback(static_cast<Fl_Callback *>(nullptr), nullptr);
        n.win->hide();
        // Deferred deletion, because closing may run inside a callback of this very window or of
        // one of its children.
        Fl::delete_widget(n.win);
    }
    n.win = nullptr;
}

// The bar widget stays, but with no owner it neither refreshes its items nor sends commands.
void detach_menu_bar(native &n) {
    if (n.menubar)
        static_cast<menu_bar_widget *>(n.menubar)->owner = nullptr;
}

int popup_menu(menu &m, int x, int y) {
    // Holds the items and labels while the menu is open. popup() blocks until the user has chosen,
    // and picked points into this array.
    native scratch;
    build_items(m, scratch, nullptr);
    // x and y are screen coordinates, while popup() expects them relative to the window of the
    // current event. A pointer at 500 on the screen and 120 in the window gives dx 380, so x 400
    // becomes 20.
    const int dx = Fl::event_x_root() - Fl::event_x(), dy = Fl::event_y_root() - Fl::event_y();
    const Fl_Menu_Item *picked = scratch.menu_items.data()->popup(x - dx, y - dy);
    // The items have no callback, so the choice is returned as its id, and 0 stands for a menu
    // dismissed without one.
    return picked ? int(reinterpret_cast<std::intptr_t>(picked->user_data())) : 0;
}

// Measures the window manager's decoration around the main window. A default rect is returned when
// there is no shown top-level main window or when an X request fails.
rect frame_margins() {
    window *main = main_window();
    Fl_Window *win = main ? fltk::native_window(*main) : nullptr;
    if (!win || !win->shown() || win->parent() || !fl_display)
        return {};
    // The window manager reparents a framed window into its frame window.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    const ::Window xid = fl_xid(win);
    if (!XQueryTree(fl_display, xid, &root, &parent, &children, &count))
        return {};
    // Xlib allocates the list of children; it is not used here but has to be freed.
    if (children)
        XFree(children);
    // A parent that is the root window means that no frame was put around the window.
    if (parent == root || parent == 0)
        return {};
    XWindowAttributes frame{};
    int left = 0, top = 0;
    ::Window child = 0;
    if (!XGetWindowAttributes(fl_display, parent, &frame) ||
        !XTranslateCoordinates(fl_display, xid, parent, 0, 0, &left, &top, &child))
        return {};
    // left and top are the client's origin inside the frame, and the rest follows by subtraction.
    // A frame of 808 by 630 around a client of 800 by 600 at 4, 26 gives 4 on the right and 4 at
    // the bottom.
    return {left, top, std::max(0, frame.width - left - win->w()),
            std::max(0, frame.height - top - win->h())};
}

} // namespace ui::fltk_detail

namespace ui::fltk {

namespace {

// A std::string must not be built from a null pointer, and FLTK returns null for a widget without
// a label.
std::string quoted_label(const char *label) {
    return label ? label : "";
}

// Walks the flat array with one shared pointer, passed by reference so that a nested call leaves
// it on the submenu's terminator. The loop's increment then steps past that terminator; with a
// copy, the submenu's items would be listed twice. A disabled item 12 at depth 1 reads "  12 off
// Paste".
void describe_items(const Fl_Menu_Item *&it, int depth, std::string &out) {
    const std::string indent(size_t(2 * depth), ' ');
    for (; it && it->text; ++it) {
        if (it->flags & FL_SUBMENU) {
            out += indent + it->text + "\n";
            ++it;
            describe_items(it, depth + 1, out);
            continue; // `it` stands on the submenu's end
        }
        const int id = int(reinterpret_cast<std::intptr_t>(it->user_data()));
        out += indent + std::to_string(id) + ((it->flags & FL_MENU_INACTIVE) ? " off " : " on ") +
               it->text + "\n";
        if (it->flags & FL_MENU_DIVIDER)
            out += indent + "-\n";
    }
}

} // namespace

// Reads labels, sizes and order from the widgets rather than from the model, so the text tells
// what is on screen. A window that is not shown gives an empty string.
std::string describe(const window &w) {
    using namespace fltk_detail;
    Fl_Window *win = native_window(w);
    native *n = of(w);
    if (!win || !win->shown() || !n)
        return {};
    std::string out = "title: " + quoted_label(win->label()) + "\n";
    out += "size: " + std::to_string(win->w()) + " " + std::to_string(win->h()) + "\n";
    out += "menu:\n";
    if (n->menubar && n->menubar->menu()) {
        const Fl_Menu_Item *it = n->menubar->menu();
        describe_items(it, 1, out);
    }
    out += "toolbar:";
    if (n->toolbar) {
        int right = -1;
        for (int i = 0; i < n->toolbar->children(); ++i) {
            auto *b = dynamic_cast<tool_button *>(n->toolbar->child(i));
            if (!b || !b->bar)
                continue;
            // build_bars sets neighbours 2 pixels apart, so a larger distance is a gap or the
            // start of another bar. After a button that ends at 30, one at 32 adds nothing and one
            // at 40 adds " |".
            if (right >= 0 && b->x() > right + 2)
                out += " |";
            out += " " + std::to_string(b->bar->buttons()[size_t(b->index)]);
            right = b->x() + b->w();
        }
    }
    out += "\nstatus:";
    if (n->statusbar && n->frame && n->frame->get_status_bar()) {
        status_bar &s = *n->frame->get_status_bar();
        for (int i = 0; i < n->statusbar->children() && i < s.count(); ++i)
            out += " " + std::to_string(s.id(i)) + " '" +
                   quoted_label(n->statusbar->child(i)->label()) + "'";
    }
    out += "\n";
    if (n->frame && n->frame->get_active_view())
        if (native *vn = of(*n->frame->get_active_view()); vn && vn->widget) {
            Fl_Widget *v = vn->widget;
            out += "view: " + std::to_string(v->x()) + " " + std::to_string(v->y()) + " " +
                   std::to_string(v->w()) + " " + std::to_string(v->h()) + "\n";
        }
    return out;
}

} // namespace ui::fltk
