#pragma once

// The image and field format managers: which formats the loaded plug-ins read
// and write, in plug-in order.
#include "api/plg3d_format_info.h"
#include "daxo/export.h"
#include "daxo/plg2d_plug_info.h"

#include <string>
#include <vector>

namespace qor {

// The image formats of the loaded "2dio" modules (qor::register_plugins).
class DAXO_API Plug2DIO {
public:
    // What a format must offer to be chosen for a file.
    enum class use { read, write, reader, writer };

    // Description then extension (no dot), per format that reads (writes): the
    // records in load order, then the formats installed by the test hook.
    std::vector<std::string> getSupportedExtensionsRead() const;
    std::vector<std::string> getSupportedExtensionsWrite() const;

    // The records of the loaded modules, in load order.
    std::vector<const plg2dPlugInfo*> plugins() const;
    // The first format, in load order, whose extension is the path's (without
    // case) and that offers the use; null when none.
    const plg2dFormatInfo* format_for(const std::string& path, use what) const;
};

class DAXO_API Plug3DIO {
public:
    // Copies every format record: those of the loaded "3dio" modules in load
    // order, then those installed by the test hook.
    void get_formats(std::vector<plg3dFormatInfo>& formats) const;
    // The first of those records whose extension is the path's (without case)
    // and that reads (writes) with a function; false when none does.
    bool format_for(const std::string& path, bool writing, plg3dFormatInfo& format) const;
    bool reading_is_supported() const;
    bool writing_is_supported() const;
    // Reads the file through the format of its extension into the master,
    // flow and features. qor::FileError when no format reads the extension;
    // the reader's errors pass.
    void read_file(const std::string& path, FieldMaster<xyzVec<double>>& master,
                   ambient_flow<double>& flow, mesh_features<double>& features) const;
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
