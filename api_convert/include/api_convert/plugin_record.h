#pragma once

// The record a field format plug-in's GetInfo3DIO answers, rebuilt by each
// call: named "3DIO Plugin " and the plug-in's name, with the formats as given.
#include "daxo/plg3d_plug_info.h"

#include <initializer_list>
#include <string>

inline plg3dPlugInfo* fill_plugin_record(plg3dPlugInfo& record, const char* plugin,
                                         std::initializer_list<plg3dFormatInfo> formats) {
    record.name = std::string("3DIO Plugin ") + plugin;
    record.formats.clear();
    for (const plg3dFormatInfo& format : formats)
        record.formats.push_back(format);
    record.reserved = 0;
    return &record;
}
