#pragma once

// A plug-in as libDaxo loaded it, and the checks every record of its export
// must pass (tests only).
#include "daxo/plugins.h"

#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace varnok_test {

// The loaded module "<plugin>.<kind>", or null.
inline const qor::plugin_module* loaded_module(const std::string& plugin, const std::string& kind) {
    for (const auto& m : qor::plugin_table(kind))
        if (std::filesystem::path(m.file).filename() == plugin + "." + kind)
            return &m;
    return nullptr;
}

// The display name a plug-in record carries (the 2DARE block calls it
// plugin_name).
template <class Info>
const std::string& record_name(const Info& info) {
    if constexpr (requires { info.plugin_name; })
        return info.plugin_name;
    else
        return info.name;
}

// The record of the loaded "<plugin>.<kind>", checked as its export must give
// it: the same on every call, the one registered, reserved 0 and named
// "<prefix><plugin>". Null, with a failure, when there is none.
template <class Info>
Info* checked_record(const std::string& plugin, const std::string& kind, const char* entry,
                     const std::string& prefix) {
    const qor::plugin_module* m = loaded_module(plugin, kind);
    if (!m) {
        ADD_FAILURE() << plugin << "." << kind << " is not loaded";
        return nullptr;
    }
    auto get_info = reinterpret_cast<Info* (*)()>(dlsym(m->handle, entry));
    if (!get_info) {
        ADD_FAILURE() << plugin << "." << kind << " has no " << entry;
        return nullptr;
    }
    Info* first = get_info();
    EXPECT_EQ(get_info(), first);
    EXPECT_EQ(first, m->info);
    if (!first) {
        ADD_FAILURE() << plugin << "." << kind << " gives no record";
        return nullptr;
    }
    EXPECT_EQ(first->reserved, 0u);
    EXPECT_EQ(record_name(*first), prefix + plugin);
    return first;
}

} // namespace varnok_test
