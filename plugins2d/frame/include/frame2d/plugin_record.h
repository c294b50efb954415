#pragma once

// The record a plug-in's GetInfo2DIO answers, rebuilt by each call: named
// "2DIO Plugin " and the plug-in's name, with the formats as given.
#include "daxo/plg2d_plug_info.h"

#include <initializer_list>
#include <string>

inline plg2dPlugInfo* fill_plugin_record(plg2dPlugInfo& record, const char* plugin,
                                         std::initializer_list<plg2dFormatInfo> formats) {
    record.name = std::string("2DIO Plugin ") + plugin;
    record.formats.assign(formats);
    record.reserved = 0;
    return &record;
}
