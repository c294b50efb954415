#pragma once

// A field format plug-in as libDaxo loaded it, and the checks its record must
// pass (tests only).
#include "daxo/plg3d_plug_info.h"
#include "varnok_test/plugin_module.h"

namespace varnok_test {

// The loaded module "<plugin>.3dio", or null.
inline const qor::plugin_module* module_3dio(const std::string& plugin) {
    return loaded_module(plugin, "3dio");
}

// The record of the loaded "<plugin>.3dio", checked as its export must give it:
// the same on every call, the one registered, reserved 0 and named
// "3DIO Plugin <plugin>". Null, with a failure, when there is none.
inline plg3dPlugInfo* checked_3dio_record(const std::string& plugin) {
    return checked_record<plg3dPlugInfo>(plugin, "3dio", "GetInfo3DIO", "3DIO Plugin ");
}

// The checked record of a plug-in with one format that reads and writes
// structured and unstructured blocks with values, under this extension and
// description.
inline void expect_one_full_format(const std::string& plugin, const char* extension,
                                   const char* description) {
    plg3dPlugInfo* record = checked_3dio_record(plugin);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->formats.size(), 1u);
    const plg3dFormatInfo& f = record->formats[0];
    EXPECT_TRUE(f.structured && f.unstructured && f.values && f.can_write && f.can_read);
    EXPECT_EQ(f.extension, extension);
    EXPECT_EQ(f.description, description);
    EXPECT_NE(f.write, nullptr);
    EXPECT_NE(f.read, nullptr);
}

} // namespace varnok_test
