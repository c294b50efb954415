/*
 * Adds plugin commands to a menu bar in two passes. The first creates a top-level popup for each
 * group the bar lacks; the second walks the bar and hands every entry to the popup whose
 * ampersand-free title equals its group. Creation has to finish first, because the second pass
 * fills only popups already on the bar.
 */
#include "orvex/plugin_menus.h"

#include "ui/menu.h"

#include <memory>

namespace {

// Every '&' goes, "&&" included: a group holding '&' matches no menu.
std::string without_ampersands(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '&')
            out += c;
    return out;
}

int find_group(const ui::menu& bar, const std::string& group) {
    for (int p = 0; p < bar.get_menu_item_count(); ++p)
        if (without_ampersands(bar.get_menu_string(p, ui::MF_BYPOSITION)) == group)
            return p;
    return -1;
}

void add_entry(ui::menu& popup, const plugin_menu_entry& entry) {
    // An empty name asks for a separator, dropped while the popup has no items so that none stands
    // at its top.
    if (entry.name.empty()) {
        if (popup.get_menu_item_count() > 0)
            popup.append_menu(ui::MF_SEPARATOR);
        return;
    }
    // "Mesh$Smooth" becomes "Smooth" inside a submenu "# Mesh"; a later "Mesh$Refine" finds that
    // submenu by title and joins it.
    size_t dollar = entry.name.find('$');
    if (dollar == std::string::npos) {
        popup.append_menu(ui::MF_STRING, entry.id, "# " + entry.name);
        return;
    }
    const std::string title = "# " + entry.name.substr(0, dollar);
    ui::menu* sub = popup.find_submenu(title);
    if (!sub) {
        popup.append_popup(title, std::make_unique<ui::menu>());
        sub = popup.get_sub_menu(popup.get_menu_item_count() - 1);
    }
    sub->append_menu(ui::MF_STRING, entry.id, entry.name.substr(dollar + 1));
}

} // namespace

void add_plugin_menus(ui::menu& bar, const std::vector<plugin_menu_entry>& entries) {
    // The bar is searched again for each entry, so a group added for one entry is found by the
    // next.
    for (const plugin_menu_entry& entry : entries)
        if (find_group(bar, entry.group) < 0)
            bar.insert_popup(bar.get_menu_item_count() - 1, entry.group,
                             std::make_unique<ui::menu>());

    for (int p = 0; p < bar.get_menu_item_count(); ++p) {
        ui::menu* popup = bar.get_sub_menu(p);
        if (!popup)
            continue;
        const std::string group = without_ampersands(bar.get_menu_string(p, ui::MF_BYPOSITION));
        for (const plugin_menu_entry& entry : entries)
            if (entry.group == group)
                add_entry(*popup, entry);
    }
}
