/*
 * Adds a name unless the list holds it already in some letter case; an empty name() takes the
 * added one.
 */
#include "api/names.h"
#include "api/string_utils.h"

bool Names::add(const std::string& s) {
    std::string lower = to_lower(s);
    for (const std::string& entry : list)
        if (to_lower(entry) == lower)
            return false;
    list.push_back(s);
    if (name().empty())
        set_name(s);
    return true;
}
