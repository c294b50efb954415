#include "pictra/dlg_about.h"
#include "pictra/resources.h"

#include "ui/application.h"

#include <string>

namespace {

constexpr int IDC_PHYSICAL_MEMORY = 1007;
constexpr int IDC_AVAILABLE_MEMORY = 1008;
constexpr int IDC_FREE_DISK = 1009;
constexpr int IDC_CPU = 1010;
constexpr int IDC_PRODUCT = 1059;
constexpr int IDC_VERSION = 1060;
constexpr int IDC_LEGAL = 1061;
constexpr int IDC_COMPANY = 1062;

ui::control_template text(int id, const char* initial, int width, unsigned styles = 0) {
    ui::control_template c = ui::static_text(id, initial, 0, styles);
    c.width = width;
    return c;
}

const ui::dialog_template& resource() {
    static const ui::dialog_template t = [] {
        ui::control_template icon =
            ui::button(dlgAbout::IDC_ICON, "", 0, ui::style::owner_draw);
        icon.width = icon.height = 72;
        icon.x = icon.y = 12;
        const unsigned beside = ui::style::beside;
        return ui::dialog_template{
            pictra::IDD_ABOUTBOX,
            "About",
            "MS Sans Serif",
            8,
            {icon,
             text(IDC_PRODUCT, "", 260),
             text(IDC_VERSION, "", 260),
             text(IDC_LEGAL, "", 260),
             text(IDC_COMPANY, "", 260),
             text(ui::IDC_STATIC, "Physical Memory:", 130),
             text(IDC_PHYSICAL_MEMORY, "", 100, beside),
             text(ui::IDC_STATIC, "KB", 24, beside),
             text(ui::IDC_STATIC, "Available Memory:", 130),
             text(IDC_AVAILABLE_MEMORY, "", 100, beside),
             text(ui::IDC_STATIC, "KB", 24, beside),
             text(ui::IDC_STATIC, "Free Disk Space:", 130),
             text(IDC_FREE_DISK, "", 100, beside),
             text(ui::IDC_STATIC, "KB", 24, beside),
             text(ui::IDC_STATIC, "CPU Architecture:", 130),
             text(IDC_CPU, "", 100, beside),
             ui::ok_button()}};
    }();
    return t;
}

} // namespace

dlgAbout::dlgAbout(int icon_id, ui::window* parent) : dialog(resource(), parent), icon(icon_id) {
    on_draw_item(IDC_ICON, [this](ui::dc& dc, const ui::rect& client) { icon.draw_item(dc, client); });
}

bool dlgAbout::on_init_dialog() {
    bool focus = dialog::on_init_dialog();
    // Free disk space of the current folder, as the program sees it.
    const ui::about_facts facts = ui::get_about_facts(PICTRA_VERSION, ".");
    set_item_text(IDC_PRODUCT, "Pictra");
    set_item_text(IDC_VERSION, "Version " + facts.version);
    set_item_text(IDC_LEGAL, "Copyright (C) Varnok");
    set_item_text(IDC_COMPANY, "Varnok");
    set_item_text(IDC_PHYSICAL_MEMORY, std::to_string(facts.physical_kb));
    set_item_text(IDC_AVAILABLE_MEMORY, std::to_string(facts.available_kb));
    set_item_text(IDC_FREE_DISK, std::to_string(facts.free_disk_kb));
    set_item_text(IDC_CPU, facts.cpu);
    return focus;
}
