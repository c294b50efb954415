// "Open &Markers...", "C&lose Markers" and "Save Markers &As...": the active
// image's markers in the core library's marker files, chosen by extension.
#include "pictra/marker_files_menu.h"
#include "pictra/image_doc.h"

#include "api/file_dialogs.h"
#include "api/generic_error.h"
#include "api/marker_files.h"
#include "api/path_utils.h"
#include "api/string_utils.h"
#include "daxo/images.h"
#include "daxo/messages.h"

#include <string>
#include <vector>

namespace {

// What the core library reads and writes; it passes other extensions by silently.
bool readable(const std::string& ext) {
    // The comparison is exact, so callers pass the extension through to_lower first: "MRK" itself
    // would be refused.
    return ext == "mrk" || ext == "mpt" || ext == "inm" || ext == "apm";
}
// The inm and apm types can be read but not written.
bool writable(const std::string& ext) { return ext == "mrk" || ext == "mpt"; }

} // namespace

std::string& remembered_marker_extension() {
    // One value for the whole run, shared by all documents; opening markers changes it, saving
    // does not.
    static std::string ext = "mrk";
    return ext;
}

void ImageDoc::on_markers_open() {
    qor::image* im = qor::get_images().current();
    if (!im)
        return;
    // Starts the dialog on a pattern such as "*.mrk"; the chosen path then replaces it.
    std::string path = "*." + remembered_marker_extension();
    if (!choose_file_of_types(true, {"Markers", "Markers v.2.52", "Markers v.2.00"},
                              {"mrk", "mpt", "inm"}, path))
        return;
    // Checked here because the library would skip another extension without an error, and the user
    // would see no reason for the missing markers.
    if (!readable(to_lower(file_ext(path)))) {
        qor::message("Nothing was read from " + path +
                         "\nMarkers are read from mrk, mpt, inm and apm files only.",
                     false);
        return;
    }
    // Stored before the read, so a failed read still changes the next pattern. The letter case is
    // kept: "a.MPT" makes it "*.MPT".
    remembered_marker_extension() = file_ext(path);
    try {
        read_markers_file(path, im->markers, im->ny);
    } catch (const qor::GenericError&) {
        qor::message("File Error!", false);
        return;
    }
    update_all_views(nullptr);
}

void ImageDoc::on_markers_close() {
    qor::image* im = qor::get_images().current();
    if (!im)
        return;
    // Clears the markers in memory only; no file is touched.
    im->markers.clear();
    update_all_views(nullptr);
}

void ImageDoc::on_markers_save_as() {
    qor::image* im = qor::get_images().current();
    if (!im)
        return;
    file_dialog dialog(0);
    dialog.clear_types();
    // The dialog lists only mrk, but a name typed with mpt passes the check below.
    dialog.add_type("Markers", "mrk");
    std::vector<std::string> paths;
    if (!dialog.run(paths, file_name(get_path_name()) + ".mrk") || paths.empty())
        return;
    const std::string& path = paths.front();
    if (!writable(to_lower(file_ext(path)))) {
        qor::message("Nothing was written to " + path +
                         "\nMarkers are written to mrk and mpt files only.",
                     false);
        return;
    }
    try {
        write_markers_file(path, im->markers);
    } catch (const qor::FileError& e) {
        // The text may be null, so an empty one stands in. Exceptions other than FileError leave
        // this handler.
        qor::message(e.what ? e.what : "", false);
    }
}
