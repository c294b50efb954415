#pragma once

// The 3ZARI manager: the operations of the loaded "3zari" modules under their
// command identifiers, and the help collection of their help files.
#include "daxo/export.h"
#include "daxo/plg3dapi_plug_info.h"

#include <map>
#include <string>

namespace qor {

class DAXO_API Plug3DAPI {
public:
    static constexpr int first_command = 34000;

    // 34000 + i, i counting every record of the "3zari" modules in load order,
    // separators included; read directly by the host.
    std::map<int, plg3dapiFormatInfo> commands;
    int count = 0;

    // The record of a command; qor::FileError for an identifier without one.
    const plg3dapiFormatInfo& getInfo(int id) const;
    // The record whose action runs now, or null.
    const plg3dapiFormatInfo* getActivePlugin() const { return active_; }
    // Runs the record's action on the field data (a separator has none); its
    // exceptions pass.
    void api_fun(field_data<double>& data, int id);

    // Takes in the records of modules loaded since the last call.
    void refresh();

private:
    const plg3dapiFormatInfo* active_ = nullptr;
    size_t modules_seen_ = 0;
};

// The process-wide manager, brought up to date with the loaded modules.
DAXO_API Plug3DAPI* get_3zari();

// Writes the help collection of the records' help files, as make2dapi_col does.
DAXO_API void make3dapi_col(const Plug3DAPI& manager, const std::string& file_name);

} // namespace qor
