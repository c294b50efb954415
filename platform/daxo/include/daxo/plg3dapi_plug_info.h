#pragma once

// The menu record of a 3-D operation and the block a 3ZARI plug-in returns from
// GetInfo3DAPI. libDaxo and every 3ZARI module include this one header; the
// records are copied by value, so each module compiles their members itself.
#include "api/field_data.h"
#include "daxo/export.h"

#include <cstdint>
#include <string>
#include <vector>

// Enable tests that records point at.
DAXO_API bool always(qor::field_data<double>& data);
DAXO_API bool never(qor::field_data<double>& data);
// Third functions: after the action the viewer rebuilds all of its display
// (yes) or only the drawing of the values (no).
DAXO_API bool yes();
DAXO_API bool no();

class plg3dapiFormatInfo {
public:
    std::string group;       // the top-level menu of the entry
    std::string name;        // item text; empty for a separator; "head$tail" for a submenu item
    std::string description; // one line
    void (*action)(qor::field_data<double>& data) = nullptr;
    bool (*enabled)(qor::field_data<double>& data) = never;
    bool (*rebuild_all)() = yes;
    std::string help_file;  // "tools3d.chm"
    std::string help_topic; // "tools3d.chm::/html/loads.htm"
};

// A separator of the group: its item text is empty.
DAXO_API plg3dapiFormatInfo separator_3d(std::string group);

// The static block of a plug-in, rebuilt by each call of its export.
class plg3dapi_plug_info {
public:
    std::uint64_t reserved = 0; // set to 0 by the export, read by nobody
    std::vector<plg3dapiFormatInfo> records;
    std::string name; // "3ZARI Plugin " and the plug-in's name
};

// What each export does with its block: the name "3ZARI Plugin <plugin>", the
// records emptied (their storage kept), the group's separator first when a group
// is given, then a copy of every operation in order; reserved 0. Answers the
// block, whose address the export returns.
DAXO_API plg3dapi_plug_info* build_3dapi_block(plg3dapi_plug_info& block, const std::string& plugin,
                                               const std::string& separator_group,
                                               const std::vector<plg3dapiFormatInfo>& operations);
