#pragma once

// What the two-camera calibration and deformation share: their messages, the
// project's result file names, the images' markers and the C formats of the
// files.
#include "algorithms/core/quiet_mode.h"
#include "api/images_list.h"
#include "api/markers.h"
#include "api/path_utils.h"
#include "api/replacement_file.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/project_grid.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tarnis::detail {

// Shown when the caller allows messages and quiet_mode is clear.
inline void two_camera_message(bool show, const std::string &text) {
    if (show && quiet_mode == 0)
        qor::message(text, false);
}

// A copy of the grid record's geometry markers; none when it has none.
inline qor::markersArray geometry_markers_copy() {
    const qor::markersArray *record = field_geometry_markers();
    return record ? *record : qor::markersArray();
}

// The project file's folder and base name followed by the ending.
inline std::string project_result_path(const char *ending) {
    const std::string &project = get_kel().file;
    return file_dir(project) + file_name(project) + ending;
}

// Puts what was written in place of the old file, also after a failure of
// the step (done false); a failure to do so is the step's failure.
inline bool replace_result(replacement_file &out, bool done, bool show, const char *failure) {
    if (out.commit())
        return done;
    if (done)
        two_camera_message(show, failure);
    return false;
}

// The image's markers; an absent image has none.
inline const qor::markersArray &markers_of(const qor::imagesList &list, const char *name) {
    static const qor::markersArray none;
    const qor::image *im = project_image(list, name);
    return im ? im->markers : none;
}

// A line in the C runtime's format.
inline std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline std::string formatted(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

} // namespace tarnis::detail
