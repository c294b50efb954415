/*
 * Keeps a tree of menu items and tells whoever shows it about changes. Items are addressed by
 * position or by command id, and index_of resolves both for the methods that read or alter an
 * item. A popup is owned by the item that opens it and points back to its parent, so changed() can
 * climb from a submenu to the root and run the hook there. track_popup_menu shows a menu through
 * the backend and routes the chosen command to a window, while accel_table::translate turns key
 * messages into command ids.
 */
#include "ui/menu.h"
#include "ui/window.h"

#include "api/log.h"
#include "backend.h"

namespace ui {

// Drops single '&' marks and turns "&&" into one '&': "&File" gives "File" and "A && B" gives "A &
// B". A lone '&' at the end is dropped too.
std::string strip_mnemonic(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Only the root's hook runs, whichever submenu changed. insert_popup clears the hook of a menu it
// takes in for the same reason.
void menu::changed() {
    menu *m = this;
    while (m->parent_)
        m = m->parent_;
    if (m->hook_)
        m->hook_();
}

menu &menu::add(const std::string &text, int id) {
    append_menu(MF_STRING, id, text);
    return *this;
}

menu &menu::separator() {
    append_menu(MF_SEPARATOR);
    return *this;
}

menu &menu::popup(const std::string &text, std::unique_ptr<menu> sub) {
    append_popup(text, std::move(sub));
    return *this;
}

bool menu::append_menu(unsigned flags, int id, const std::string &text) {
    return insert_menu(-1, flags | MF_BYPOSITION, id, text);
}

bool menu::append_popup(const std::string &text, std::unique_ptr<menu> sub) {
    return insert_popup(-1, text, std::move(sub));
}

bool menu::insert_menu(int position, unsigned flags, int id, const std::string &text) {
    if (flags & MF_POPUP)
        return false; // popups go through insert_popup (ownership)
    // Starts as "append". By position, anything outside the existing items, such as the -1 from
    // append_menu, keeps that; by command, the new item goes before the one with that id, and an
    // unknown id fails.
    int at = int(items_.size());
    if (flags & MF_BYPOSITION) {
        if (position >= 0 && position < at)
            at = position;
    } else {
        at = index_of(position, MF_BYCOMMAND);
        if (at < 0)
            return false;
    }
    item it;
    // Only state bits are kept, so MF_BYPOSITION does not end up in the item. The flags must be
    // set before separator() is asked on the next line.
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
    if (!it.separator()) {
        it.text = text;
        it.id = id;
    }
    items_.insert(items_.begin() + at, std::move(it));
    changed();
    return true;
}

bool menu::insert_popup(int position, const std::string &text, std::unique_ptr<menu> sub) {
    if (!sub)
        return false;
    int at = position >= 0 && position < int(items_.size()) ? position : int(items_.size());
    item it;
    it.text = text;
    it.id = -1;
    it.flags = MF_POPUP;
    // Links the submenu to this menu before ownership moves into the item; without parent_ its
    // later changes would stop at the submenu.
    sub->parent_ = this;
    sub->hook_ = nullptr;
    it.popup = std::move(sub);
    items_.insert(items_.begin() + at, std::move(it));
    changed();
    return true;
}

// By command, only this menu's own items are searched, not its submenus, and popups and separators
// are passed over. With duplicate ids the first one wins.
int menu::index_of(int position_or_id, unsigned flags) const {
    if (flags & MF_BYPOSITION)
        return position_or_id >= 0 && position_or_id < int(items_.size()) ? position_or_id : -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].popup && !items_[i].separator() && items_[i].id == position_or_id)
            return int(i);
    return -1;
}

bool menu::remove_menu(int position_or_id, unsigned flags) {
    int i = index_of(position_or_id, flags);
    if (i < 0)
        return false;
    items_.erase(items_.begin() + i);
    changed();
    return true;
}

bool menu::modify_text(int position_or_id, unsigned flags, const std::string &text) {
    int i = index_of(position_or_id, flags);
    if (i < 0 || items_[size_t(i)].separator())
        return false;
    items_[size_t(i)].text = text;
    changed();
    return true;
}

int menu::get_menu_item_id(int position) const {
    if (position < 0 || position >= int(items_.size()))
        return -1;
    const item &it = items_[size_t(position)];
    // A popup gives -1, like a bad position, and a separator gives 0.
    return it.popup ? -1 : it.separator() ? 0 : it.id;
}

std::string menu::get_menu_string(int position_or_id, unsigned flags) const {
    int i = index_of(position_or_id, flags);
    return i < 0 ? std::string() : items_[size_t(i)].text;
}

std::string menu::plain_text(int position) const {
    std::string t = get_menu_string(position, MF_BYPOSITION);
    // Cuts the shortcut text after the tab first: "&Open\tCtrl+O" gives "Open". Without a tab the
    // whole text is used.
    return strip_mnemonic(t.substr(0, t.find('\t')));
}

menu *menu::get_sub_menu(int position) const {
    if (position < 0 || position >= int(items_.size()))
        return nullptr;
    return items_[size_t(position)].popup.get();
}

menu *menu::find_submenu(const std::string &title) const {
    for (const auto &it : items_)
        if (it.popup && it.text == title)
            return it.popup.get();
    return nullptr;
}

int menu::find_plain(const std::string &plain) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (strip_mnemonic(items_[i].text) == plain)
            return int(i);
    return -1;
}

// Searches depth first and returns the menu that directly holds the command. The position counts
// within that returned menu and is left untouched when nothing is found.
menu *menu::find_command(int id, int *position) {
    for (size_t i = 0; i < items_.size(); ++i) {
        item &it = items_[i];
        if (it.popup) {
            if (menu *m = it.popup->find_command(id, position))
                return m;
        } else if (!it.separator() && it.id == id) {
            if (position)
                *position = int(i);
            return this;
        }
    }
    return nullptr;
}

menu::item *menu::item_at(int position) {
    if (position < 0 || position >= int(items_.size()))
        return nullptr;
    return &items_[size_t(position)];
}

// Returns the earlier grey and disabled bits, 0 for an enabled item, or unsigned(-1) if there is
// no such item. The hook runs only when the bits really change.
unsigned menu::enable_menu_item(int position_or_id, unsigned flags) {
    int i = index_of(position_or_id, flags);
    if (i < 0)
        return unsigned(-1);
    item &it = items_[size_t(i)];
    unsigned old = it.flags & (MF_GRAYED | MF_DISABLED);
    unsigned now = flags & (MF_GRAYED | MF_DISABLED);
    if (old != now) {
        it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | now;
        changed();
    }
    return old;
}

unsigned menu::check_menu_item(int position_or_id, unsigned flags) {
    int i = index_of(position_or_id, flags);
    if (i < 0)
        return unsigned(-1);
    item &it = items_[size_t(i)];
    unsigned old = it.flags & MF_CHECKED;
    if (old != (flags & MF_CHECKED)) {
        it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
        changed();
    }
    return old;
}

unsigned menu::get_menu_state(int position_or_id, unsigned flags) const {
    int i = index_of(position_or_id, flags);
    return i < 0 ? unsigned(-1) : items_[size_t(i)].flags;
}

int menu::track_popup_menu(unsigned flags, point screen, window *owner) {
    window *route = owner ? owner : main_window();
    // Gives the window a chance to update the items before the backend shows them.
    if (route)
        route->init_menu_popup(*this);
    int id = detail::current().track_popup_menu(*this, screen, owner);
    // With TPM_RETURNCMD the caller gets the id and nothing is posted; otherwise the command is
    // posted and the result only says whether one was chosen.
    if (flags & TPM_RETURNCMD)
        return id;
    if (id > 0 && route)
        route->post_command(id);
    return id > 0 ? 1 : 0;
}

int accel_table::translate(const msg &m) const {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN)
        return 0;
    // Modifiers must match exactly, so Ctrl+Shift+S does not fire an entry for Ctrl+S. Other
    // modifier bits are masked off on both sides.
    const unsigned mods = m.modifiers & (FSHIFT | FCONTROL | FALT);
    for (const auto &e : entries_)
        if (e.key == m.key && (e.modifiers & (FSHIFT | FCONTROL | FALT)) == mods)
            return e.command;
    return 0;
}

} // namespace ui
