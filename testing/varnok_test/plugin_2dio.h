#pragma once

// An image format plug-in as libDaxo loaded it, and the checks its record
// must pass (tests only).
#include "daxo/plg2d_plug_info.h"
#include "daxo/plugins.h"

#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace varnok_test {

// The loaded module "<plugin>.2dio", or null.
inline const qor::plugin_module* module_2dio(const std::string& plugin) {
    for (const auto& m : qor::plugin_table("2dio"))
        if (std::filesystem::path(m.file).filename() == plugin + ".2dio")
            return &m;
    return nullptr;
}

// The record of the loaded "<plugin>.2dio", checked as its export must give it:
// the same on every call, the one registered, reserved 0 and named
// "2DIO Plugin <plugin>". Null, with a failure, when there is none.
inline plg2dPlugInfo* checked_2dio_record(const std::string& plugin) {
    const qor::plugin_module* m = module_2dio(plugin);
    if (!m) {
        ADD_FAILURE() << plugin << ".2dio is not loaded";
        return nullptr;
    }
    auto get_info = reinterpret_cast<plg2dPlugInfo* (*)()>(dlsym(m->handle, "GetInfo2DIO"));
    if (!get_info) {
        ADD_FAILURE() << plugin << ".2dio has no GetInfo2DIO";
        return nullptr;
    }
    plg2dPlugInfo* first = get_info();
    EXPECT_EQ(get_info(), first);
    EXPECT_EQ(first, m->info);
    if (!first) {
        ADD_FAILURE() << plugin << ".2dio gives no record";
        return nullptr;
    }
    EXPECT_EQ(first->reserved, 0u);
    EXPECT_EQ(first->name, "2DIO Plugin " + plugin);
    return first;
}

} // namespace varnok_test
