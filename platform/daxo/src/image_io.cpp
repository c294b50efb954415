/*
 * Reads and writes images and boolean masks through the format object found for a path. Reading an
 * image answers an empty path, a missing file or an unknown format with null, while writing and
 * the mask functions raise an error when no format fits. Errors from image transfers and mask
 * reading pass through one wrapper that adds the path and the logged reason. Marker files are
 * handled after the image itself, and the ROI mask is read last.
 */
#include "daxo/image_io.h"
#include "daxo/format_managers.h"

#include "api/generic_error.h"
#include "api/image.h"
#include "api/images_list.h"
#include "api/log.h"
#include "api/marker_files.h"
#include "api/path_utils.h"

namespace {

using use = qor::Plug2DIO::use;

const plg2dFormatInfo& chosen(const std::string& path, use what, int line) {
    const plg2dFormatInfo* format = qor::get_2dio()->format_for(path, what);
    if (!format)
        qor::raise<qor::FileError>("Plug2DIO", line);
    return *format;
}

// The reader's (or writer's) error names the file it was working on, and the
// reason it logged, for the message the user sees: its own text names only
// the reader's source part.
template <class Read>
auto naming_the_file(const std::string& path, Read read) {
    // Opened before the call so that it covers what read() logs.
    log_reason_scope reason;
    try {
        return read();
    } catch (qor::GenericError& e) {
        // Copied first, as e.what is replaced below; a null text counts as empty.
        const std::string what = e.what ? e.what : "";
        e.what = qor::keep_text(what + " (" + path + ")" + reason.beyond(what));
        // Rethrows the same object, so callers still see its derived type, now with the longer
        // text.
        throw;
    }
}

} // namespace

qor::image* read_image(qor::imagesList& list, const std::string& path,
                       const std::string& marker_file, const std::string& name, qor::qorRect region,
                       bool) {
    if (path.empty()) {
        get_log().set_level(2).write("read_image: no file given");
        return nullptr;
    }
    if (!file_exists(path)) // logs the missing file
        return nullptr;
    const plg2dFormatInfo* format = qor::get_2dio()->format_for(path, use::read);
    if (!format) {
        get_log().set_level(2).write("read_image: no image format reads ").write(path);
        return nullptr;
    }
    qor::image* im = naming_the_file(path, [&] { return format->read(list, path, region); });
    if (!im)
        return nullptr;
    if (!name.empty())
        im->data().name = name;
    // Needs im->ny, so the image must be read first.
    if (!marker_file.empty())
        read_markers_file(marker_file, im->markers, im->ny);
    return im;
}

qor::image* read_image_ROI(qor::imagesList& list, const std::string& path,
                           const std::string& roi_file, const std::string& marker_file,
                           const std::string& name, qor::qorRect region, bool flag) {
    qor::image* im = read_image(list, path, marker_file, name, region, flag);
    if (im && !roi_file.empty())
        read_array(roi_file, im->roi());
    return im;
}

void write_image(const qor::image& im, const std::string& path, const std::string& marker_file,
                 bool) {
    const plg2dFormatInfo& format = chosen(path, use::write, 41);
    // If this throws, the marker file is not touched.
    naming_the_file(path, [&] { format.write(&im, path); });
    if (!marker_file.empty())
        write_markers_file(marker_file, im.markers);
}

void read_array(const std::string& path, qor::arrayStore<bool, 2>& mask) {
    file_reader* reader = chosen(path, use::reader, 52).reader;
    naming_the_file(path, [&] { reader->read_array(mask, path); });
}

void write_array(const std::string& path, const qor::arrayStore<bool, 2>& mask) {
    chosen(path, use::writer, 57).writer->write_array(mask, path);
}
