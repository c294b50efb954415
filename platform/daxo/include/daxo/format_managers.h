#pragma once

// The image and field format managers: which formats the loaded plug-ins read
// and write, in plug-in order.
#include "api/plg3d_format_info.h"
#include "daxo/export.h"

#include <string>
#include <vector>

namespace qor {

class DAXO_API Plug2DIO {
public:
    // Description then extension (no dot), per format that reads (writes).
    std::vector<std::string> getSupportedExtensionsRead() const;
    std::vector<std::string> getSupportedExtensionsWrite() const;
};

class DAXO_API Plug3DIO {
public:
    // Copies every format record, in load order.
    void get_formats(std::vector<plg3dFormatInfo>& formats) const;
    bool reading_is_supported() const;
    bool writing_is_supported() const;
};

DAXO_API Plug2DIO* get_2dio();
DAXO_API Plug3DIO* get_3dio();

// Formats added beside those of the loaded plug-ins (tests). The 2-D lists are
// (description, extension) pairs flattened as the getters return them.
DAXO_API void install_2dio_formats(const std::vector<std::string>& read,
                                   const std::vector<std::string>& write);
DAXO_API void install_3dio_formats(const std::vector<plg3dFormatInfo>& formats);

// The window that owns a file dialog given no owner: one per process, so a
// plug-in's dialog gets the program's main window too. Null until set.
DAXO_API void set_default_owner(void* window);
DAXO_API void* default_owner();

} // namespace qor
