/*
 * Builds the About dialog from a layout of control ids and fills in its texts when it opens. The
 * constructor turns the layout into a dialog template, keeps the layout and the texts, and hooks
 * up the drawing of the icon button. on_init_dialog later gathers the version and the machine's
 * figures and writes them into the controls by the same ids, so an id must agree in both places.
 */
#include "orvex/about_box.h"

#include "ui/application.h"
#include "ui/dc.h"

namespace {

// The width is given by the caller because most of these texts are still empty when the template
// is made and cannot supply one.
ui::control_template text(int id, const char* initial, int width, unsigned styles = 0) {
    ui::control_template c = ui::static_text(id, initial, 0, styles);
    c.width = width;
    return c;
}

ui::dialog_template resource(const about_layout& l) {
    // Owner drawn, so its picture comes from the handler the constructor registers, not from a
    // caption.
    ui::control_template icon = ui::button(l.icon, "", 0, ui::style::owner_draw | l.icon_styles);
    // Twice the system's icon size and 8 pixels.
    icon.width = 2 * ui::get_system_metrics(ui::SM_CXICON) + 8;
    // A system icon of 32 pixels gives 72; big_icon::draw_item uses the 8 extra pixels for frame
    // and shadow, which leaves 64, exactly twice the icon.
    icon.height = 2 * ui::get_system_metrics(ui::SM_CYICON) + 8;
    icon.x = icon.y = 12;
    const unsigned beside = ui::style::beside;
    return ui::dialog_template{l.dialog_id,
                               l.caption,
                               "MS Sans Serif",
                               8,
                               {icon,
                                text(l.product, "", 260),
                                text(l.version, "", 260),
                                text(l.legal, "", 260),
                                text(l.company, "", 260),
                                text(ui::IDC_STATIC, "Physical Memory:", 130),
                                text(l.physical_memory, "", 100, beside),
                                text(ui::IDC_STATIC, "KB", 24, beside),
                                text(ui::IDC_STATIC, "Available Memory:", 130),
                                text(l.available_memory, "", 100, beside),
                                text(ui::IDC_STATIC, "KB", 24, beside),
                                text(ui::IDC_STATIC, "Free Disk Space:", 130),
                                text(l.free_disk, "", 100, beside),
                                text(ui::IDC_STATIC, "KB", 24, beside),
                                text(ui::IDC_STATIC, "CPU Architecture:", 130),
                                text(l.cpu, "", 100, beside),
                                ui::ok_button()}};
}

} // namespace

// The base class is constructed before layout_, so the template has to be made from the parameter.
about_box::about_box(const about_layout& layout, about_texts texts, int icon_id,
                     ui::window* parent)
    : dialog(resource(layout), parent), icon(icon_id), layout_(layout), texts_(std::move(texts)) {
    // The handler captures `this`, so the box must stay at its address for as long as it can be
    // drawn.
    on_draw_item(layout_.icon,
                 [this](ui::dc& dc, const ui::rect& client) { icon.draw_item(dc, client); });
}

bool about_box::on_init_dialog() {
    bool focus = dialog::on_init_dialog();
    // Read once as the dialog opens; the memory and disk figures do not follow later changes.
    const ui::about_facts facts = ui::get_about_facts(texts_.version, ".");
    set_item_text(layout_.product, texts_.product);
    set_item_text(layout_.version, "Version " + facts.version);
    set_item_text(layout_.legal, texts_.legal_notice);
    set_item_text(layout_.company, texts_.company);
    // Plain kilobyte counts, to match the fixed "KB" texts of the template: 16 GB shows as
    // 16777216.
    set_item_text(layout_.physical_memory, std::to_string(facts.physical_kb));
    set_item_text(layout_.available_memory, std::to_string(facts.available_kb));
    set_item_text(layout_.free_disk, std::to_string(facts.free_disk_kb));
    set_item_text(layout_.cpu, facts.cpu);
    return focus;
}
