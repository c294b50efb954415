/*
 * Hands the about_box base this program's control ids, texts and version; the constructor here
 * does nothing beyond that.
 */
#include "pictra/dlg_about.h"
#include "pictra/resources.h"

namespace {

const about_layout layout = {pictra::IDD_ABOUTBOX, "About", dlgAbout::IDC_ICON, 1059, 1060, 1061,
                             1062, 1007, 1008, 1009, 1010, 0};

} // namespace

dlgAbout::dlgAbout(int icon_id, ui::window* parent)
    : about_box(layout, {"Pictra", PICTRA_VERSION, "Copyright (C) Varnok", "Varnok"}, icon_id,
                parent) {}
