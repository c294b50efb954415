#pragma once

// Reading and writing images and masks through the image format plug-ins,
// chosen by the file's extension without regard to case (Plug2DIO).
#include "daxo/export.h"
#include "daxo/plg2d_plug_info.h"

#include <string>

// Reads the file with the format's read function, which appends the image to
// the list, and returns it. A non-empty name becomes the name of its data
// store; a non-empty marker file is read into its markers. An empty path, a
// missing file or an extension no format reads gives null and a log entry;
// errors of the reader and of the marker file pass on. The flag is kept for
// the callers; nothing depends on it.
DAXO_API qor::image* read_image(qor::imagesList& list, const std::string& path,
                                const std::string& marker_file, const std::string& name,
                                qor::qorRect region, bool flag);
// The same, then a non-empty ROI file is read into the image's ROI mask
// (read_array).
DAXO_API qor::image* read_image_ROI(qor::imagesList& list, const std::string& path,
                                    const std::string& roi_file, const std::string& marker_file,
                                    const std::string& name, qor::qorRect region, bool flag);
// Writes the image with the format's write function, then its markers when a
// marker file is given. An extension no format writes throws qor::FileError.
DAXO_API void write_image(const qor::image& im, const std::string& path,
                          const std::string& marker_file, bool flag);

// A mask file through the format's reader or writer object; an extension
// without one throws qor::FileError.
DAXO_API void read_array(const std::string& path, qor::arrayStore<bool, 2>& mask);
DAXO_API void write_array(const std::string& path, const qor::arrayStore<bool, 2>& mask);
