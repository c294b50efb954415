// "Open ROI..." and "Save ROI As...": the active image's ROI mask as an IMP
// file of one mask field, through the format plug-ins.
#include "pictra/image_doc.h"

#include "api/file_dialogs.h"
#include "api/generic_error.h"
#include "api/path_utils.h"
#include "api/string_utils.h"
#include "daxo/image_io.h"
#include "daxo/images.h"
#include "daxo/messages.h"
#include "ui/cursor.h"

#include <string>

namespace {

const char* const roi_description = "Extended Data";
const char* const roi_extension = "imp";

// "wind_on.imp" -> "wind_on_ROI.imp", in the dialog's current folder.
std::string proposed_roi_name(const std::string& document_path) {
    return file_name(document_path) + "_ROI.imp";
}

} // namespace

void ImageDoc::on_roi_open() {
    qor::image* im = qor::get_images().current();
    if (!im)
        return;
    std::string path = proposed_roi_name(get_path_name());
    for (;;) {
        if (!choose_file(true, roi_description, roi_extension, path))
            return;
        if (to_lower(file_ext(path)) == roi_extension)
            break;
        if (!qor::message("You can use only IMP file.\n\nWould you like to try again?", true))
            return;
    }
    bool failed = false;
    std::string failure;
    {
        ui::wait_cursor wait; // only while the file is read
        try {
            read_array(path, im->roi());
        } catch (const qor::FileError& e) {
            failed = true;
            failure = e.what ? e.what : "";
        }
    }
    if (failed)
        qor::message(failure, false);
    // A failed read may have changed part of the mask: it is shown all the same.
    refresh_display();
    set_modified_flag(true);
    invalidate_views(true);
}

void ImageDoc::on_roi_save_as() {
    qor::image* im = qor::get_images().current();
    if (!im)
        return;
    std::string path = proposed_roi_name(get_path_name());
    if (!choose_file(false, roi_description, roi_extension, path))
        return;
    try {
        write_array(path, im->roi());
    } catch (const qor::FileError& e) {
        qor::message(e.what ? e.what : "", false);
    }
}
