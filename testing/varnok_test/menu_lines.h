#pragma once

// A menu as lines for comparison in tests: "<id> <text>", "-" for a separator,
// "<text> {" ... "}" for a submenu.
#include "ui/menu.h"

#include <string>
#include <vector>

namespace varnok_test {

inline void describe(const ui::menu& m, std::vector<std::string>& out) {
    for (const auto& it : m.items()) {
        if (it.separator()) {
            out.push_back("-");
        } else if (it.popup) {
            out.push_back(it.text + " {");
            describe(*it.popup, out);
            out.push_back("}");
        } else {
            out.push_back(std::to_string(it.id) + " " + it.text);
        }
    }
}

inline std::vector<std::string> lines_of(const ui::menu* m) {
    std::vector<std::string> out;
    if (m)
        describe(*m, out);
    return out;
}

inline std::vector<std::string> titles_of(const ui::menu& bar) {
    std::vector<std::string> out;
    for (int p = 0; p < bar.get_menu_item_count(); ++p)
        out.push_back(bar.get_menu_string(p));
    return out;
}

} // namespace varnok_test
