/*
 * Supplies the about box with its fixed layout and with four texts taken from the program's
 * version record. That record is filled from built-in constants, not from a file on disk.
 */
#include "orvex/dlg_about.h"
#include "orvex/resources.h"

namespace {

// The button shows the icon only; it takes no clicks.
const about_layout layout = {orvex::IDD_ABOUTBOX,
                             "About Orvex",
                             dlgAbout::IDC_ICON,
                             dlgAbout::IDC_PRODUCT,
                             dlgAbout::IDC_VERSION,
                             dlgAbout::IDC_LEGAL,
                             dlgAbout::IDC_COMPANY,
                             dlgAbout::IDC_PHYSICAL_MEMORY,
                             dlgAbout::IDC_AVAILABLE_MEMORY,
                             dlgAbout::IDC_FREE_DISK,
                             dlgAbout::IDC_CPU,
                             ui::style::disabled};

// The values are matched by position, so this order must follow about_texts.
about_texts texts_of(const file_version_info& v) {
    return {v.product_name, v.product_version, v.legal_notice, v.company};
}

file_version_info running_program() {
    file_version_info v;
    v.read();
    return v;
}

} // namespace

void file_version_info::read() {
    company = "Varnok";
    description = "Orvex field viewer";
    file_version = product_version = ORVEX_VERSION;
    internal_name = original_name = product_name = "Orvex";
    legal_notice = "Copyright (C) Varnok";
}

// The base class is constructed before the version member, so it cannot use that member and gets a
// record of its own.
dlgAbout::dlgAbout(int icon_id, ui::window* parent)
    : about_box(layout, texts_of(running_program()), icon_id, parent), version(running_program()) {}
