/*
 * Writes the view's drawing to a file, as SVG when the extension is "svg" and as a bitmap
 * otherwise. Both forms run the view's own on_draw on a different drawing context and end as bytes
 * in memory. Those bytes then go through one replacement step, and a failure on the way is shown
 * to the user with its reason.
 */
#include "pictra/view_export.h"
#include "pictra/image_doc.h"
#include "pictra/image_view.h"

#include "api/file_dialogs.h"
#include "api/path_utils.h"
#include "api/replacement_file.h"
#include "daxo/messages.h"
#include "ui/dc.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

void cannot_write(const std::string& path, const std::string& why) {
    qor::message("Cannot write " + path + "\n" + why, false);
}

// The SVG drawing in a private temporary folder, read back; false with the reason.
bool svg_bytes(ImageView& view, ui::size s, std::string& bytes, std::string& why) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string folder =
        ((ec ? std::filesystem::path("/tmp") : base) / "pictra_export_XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so the paths below must be built after
    // it.
    if (!mkdtemp(folder.data())) {
        why = std::strerror(errno);
        return false;
    }
    const std::string temp = folder + "/view.svg";
    bool ok = false;
    {
        // The inner block ends the drawing context's life before its file is read back or its
        // folder removed.
        ui::svg_dc dc(temp, s.cx, s.cy, "Pictra");
        if (dc.ok()) {
            view.on_draw(dc);
            ok = dc.close();
        }
    }
    if (ok) {
        std::ifstream in(temp, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ok = !in.bad();
    }
    if (!ok)
        why = "The drawing could not be made.";
    // The error_code form does not throw, so a failed clean-up leaves the result as it is.
    std::filesystem::remove_all(folder, ec);
    return ok;
}

ui::size picture_size(const ImageView& view) {
    // At least 1 x 1, so a view without a client area still gives a drawable size.
    return {std::max(view.client_size().cx, 1), std::max(view.client_size().cy, 1)};
}

} // namespace

ui::dib view_picture(ImageView& view) {
    const ui::size s = picture_size(view);
    ui::image_dc dc(s.cx, s.cy, ui::dc::kind::memory);
    dc.set_bk_mode(ui::OPAQUE);
    dc.fill_solid_rect({0, 0, s.cx, s.cy}, ui::get_sys_color(ui::COLOR_WINDOW));
    view.on_draw(dc);
    return dc.to_dib();
}

bool export_view(ImageView& view, const std::string& path) {
    std::string bytes, why;
    if (file_ext(path) == "svg") {
        if (!svg_bytes(view, picture_size(view), bytes, why)) {
            cannot_write(path, why);
            return false;
        }
    } else {
        bytes = ui::bmp_file_bytes(view_picture(view));
    }
    if (!replace_file_contents(path, bytes)) {
        // errno is copied first because building the message may change it.
        const int error = errno;
        cannot_write(path, std::strerror(error));
        return false;
    }
    return true;
}

// The result of export_view is not needed here, since it has already shown a message on failure.
void ImageView::OnExport() {
    const ImageDoc* doc = GetDocument();
    std::string path = file_name(doc ? doc->get_path_name() : std::string()) + "_view.svg";
    if (!choose_file_of_types(false, {"Scalable Vector Graphics", "Windows Bitmap"},
                              {"svg", "bmp"}, path))
        return;
    export_view(*this, path);
}
