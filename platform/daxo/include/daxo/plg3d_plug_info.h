#pragma once

// The record a field format plug-in returns from GetInfo3DIO. libDaxo and
// every 3DIO module include this one header.
#include "api/plg3d_format_info.h"
#include "daxo/export.h"

#include <cstdint>
#include <string>
#include <vector>

// The static record of a plug-in, rebuilt by each call of its export.
class DAXO_API plg3dPlugInfo {
public:
    std::uint64_t reserved = 0; // set to 0 by the export, read by nobody
    std::vector<plg3dFormatInfo> formats;
    std::string name; // "3DIO Plugin " and the plug-in's name

    plg3dPlugInfo();
    ~plg3dPlugInfo();
    plg3dPlugInfo(const plg3dPlugInfo&) = delete;
    plg3dPlugInfo& operator=(const plg3dPlugInfo&) = delete;
};
