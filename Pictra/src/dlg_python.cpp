/*
 * Shows a dialog titled "Python" with an OK and a Cancel button; it exchanges no data.
 */
#include "pictra/dlg_python.h"
#include "pictra/resources.h"

namespace {

const ui::dialog_template& resource() {
    static const ui::dialog_template t{pictra::IDD_PYTHON, "Python", "MS Sans Serif", 8,
                                       {ui::ok_button(), ui::cancel_button()}};
    return t;
}

} // namespace

dlgPython::dlgPython(ui::window* parent) : dialog(resource(), parent) {}
