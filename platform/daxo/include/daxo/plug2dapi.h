#pragma once

// The 2DARE manager: the operations of the loaded "2dare" modules under their
// command identifiers, and the help collection of their help files.
#include "daxo/export.h"
#include "daxo/plg2dapi_plug_info.h"

#include <map>
#include <string>

namespace qor {

class DAXO_API Plug2DAPI {
public:
    static constexpr int first_command = 33000;

    // 33000 + i, i counting every record of the "2dare" modules in load order,
    // separators included; read directly by the host.
    std::map<int, plg2dapiFormatInfo> commands;
    int count = 0;

    // The record of a command; qor::FileError for an identifier without one.
    const plg2dapiFormatInfo& getInfo(int id) const;
    // The record whose action runs now, or null.
    const plg2dapiFormatInfo* getActivePlugin() const { return active_; }
    // Runs the record's action (a separator has none); its exceptions pass.
    void api_fun(imagesList& list, int id);
    // Runs the record's draw function; its exceptions pass.
    void draw(imagesList& list, int id);

    // Takes in the records of modules loaded since the last call.
    void refresh();

private:
    const plg2dapiFormatInfo* active_ = nullptr;
    size_t modules_seen_ = 0;
};

// The process-wide manager, brought up to date with the loaded modules.
DAXO_API Plug2DAPI* get_2dare();

// Writes the help collection: a small HTML page that lists the records' help
// files, each linked to its first page in the program folder's "help" folder. A
// bare file name is taken in the program folder. A file that cannot be written
// is logged; nothing is thrown.
DAXO_API void make2dapi_col(const Plug2DAPI& manager, const std::string& file_name);

} // namespace qor
