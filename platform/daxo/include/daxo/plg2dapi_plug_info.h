#pragma once

// The menu record of a 2-D operation and the block a 2DARE plug-in returns from
// GetInfo2DAPI. libDaxo and every 2DARE module include this one header; the
// records are copied by value, so each module compiles their members itself.
#include "daxo/export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor {
class imagesList;
} // namespace qor

// Enable tests and the draw function that records point at.
DAXO_API bool always(const qor::imagesList& list);
DAXO_API bool never(const qor::imagesList& list);
// The draw function of every operation: the host redraws by itself.
DAXO_API void simulate(qor::imagesList& list);

class plg2dapiFormatInfo {
public:
    std::string group;       // the top-level menu of the entry
    std::string name;        // item text; empty for a separator; "head$tail" for a submenu item
    std::string description; // one line
    void (*action)(qor::imagesList& list) = nullptr;
    bool (*enabled)(const qor::imagesList& list) = never;
    void (*draw)(qor::imagesList& list) = simulate;
    std::string help_file;  // "filters.chm"
    std::string help_topic; // "filters.chm::/html/filters_mc0.htm"
};

// A separator of the group: its item text is empty.
DAXO_API plg2dapiFormatInfo separator_2d(std::string group);

// The static block of a plug-in, rebuilt by each call of its export.
class plg2dapi_plug_info {
public:
    std::uint64_t reserved = 0; // set to 0 by the export, read by nobody
    std::vector<plg2dapiFormatInfo> formats;
    std::string plugin_name; // "2DARE Plugin " and the plug-in's name
};
