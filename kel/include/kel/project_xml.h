#pragma once

// The project in its two file forms, chosen by the extension: exactly "xml"
// is the XML form, kept through the data set's node "project/"; anything else
// is the INI form. After every read the data set mirrors the project there.
#include "api/images_list.h"
#include "daxo/named_data_set.h"
#include "kel/export.h"
#include "kel/project_record.h"

#include <string>

// Fills the project from the file; the flag is not used and the answer is
// always false. Failures are thrown (qor::BadCast for a value of the wrong
// type in the XML form, which leaves the project as it was; qor::ValueError
// naming the file, key and text when a numeric key of the INI form holds no
// number, which leaves the project cleared).
KEL_API bool read_kel_data(const std::string& path, bool unused = false);
// Writes the project. The INI form is written from a copy with the names made
// relative to the file's folder, with the flow, camera and paint files; the
// XML form refreshes "project/" first. Throws qor::FileError when a file
// cannot be written.
KEL_API void write_kel_data(const std::string& path);

// The project globals into the node and back.
KEL_API void kel2daxo(qor::dataSetInterface& node);
// Commits only a complete read: an error leaves the globals as they were.
KEL_API void daxo2kel(qor::dataSetInterface& node);
// The four camera images that have markers but no marker file get one named
// after the image file with ".mrk" (the reference images only in a two-paint
// project).
KEL_API void fixMarkersDaxo(qor::dataSetInterface& node, qor::imagesList& list);

namespace qor {

KEL_API void write(dataSetInterface& node, const cameraFeatures& camera);
KEL_API void write(dataSetInterface& node, const paintFeatures& paint);
KEL_API void write(dataSetInterface& node, const flowFeatures& flow);
KEL_API void read(dataSetInterface& node, cameraFeatures& camera);
KEL_API void read(dataSetInterface& node, paintFeatures& paint);
KEL_API void read(dataSetInterface& node, flowFeatures& flow);

} // namespace qor
