#include "pictra/image_doc.h"
#include "pictra/dlg_python.h"
#include "pictra/resources.h"

#include "api/path_utils.h"
#include "daxo/images.h"
#include "ui/command.h"
#include "ui/window.h"

#include <unistd.h>

ImageDoc::ImageDoc() {
    on_command(pictra::ID_PYTHON, [] { dlgPython(ui::main_window()).do_modal(); });
    on_update(pictra::ID_PYTHON, [](ui::cmd_ui& ui) { ui.enable(qor::get_images().count() > 0); });
}

bool ImageDoc::on_open_document(const std::string& path) {
    // Reading the image through the format plug-ins comes with the display state.
    return is_file(path) && access(path.c_str(), R_OK) == 0;
}

void ImageDoc::update_title() {}
