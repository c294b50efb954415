// The image chooser of the two-image operations.
#include "tarnis/dialogs/image_chooser.h"

#include "api/images_list.h"
#include "api/path_utils.h"
#include "api/string_utils.h"
#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

#include <algorithm>

namespace {

constexpr int images_combo = 1446;

const ui::dialog_template &chooser_template() {
    static const ui::dialog_template t = [] {
        // A simple combo box: its list is always shown below the text.
        ui::control_template combo =
            ui::combo_box(images_combo, "", 0, ui::style::drop_down | ui::style::simple);
        combo.width = 320;
        return ui::dialog_template{
            315, "Image", "MS Sans Serif", 8, {combo, ui::ok_button(), ui::cancel_button()}};
    }();
    return t;
}

// The label itself when no entry has it (case aside), else the label with the
// first " (n)" from 2 on that none has: the box keeps one entry per text, and
// every image needs its own.
std::string distinct_entry(const std::vector<std::string> &entries, const std::string &label) {
    const auto taken = [&](const std::string &text) {
        const std::string lower = to_lower(text);
        return std::any_of(entries.begin(), entries.end(),
                           [&](const std::string &e) { return to_lower(e) == lower; });
    };
    std::string entry = label;
    for (int n = 2; taken(entry); ++n)
        entry = label + " (" + std::to_string(n) + ")";
    return entry;
}

} // namespace

dlgViewImage::dlgViewImage(qor::imagesList *list, ui::window *parent)
    : dialog(chooser_template(), parent), images(list) {}

std::string dlgViewImage::label_of(const qor::image &im) {
    const std::string &path = im.info.name;
    const std::string data_name = im.data_store ? im.data_store->name : std::string();
    return data_name + "  -  " + file_name(path) + "." + file_ext(path);
}

void dlgViewImage::do_data_exchange(ui::data_exchange &dx) {
    names.attach(dx.owner().item(images_combo));
}

bool dlgViewImage::on_init_dialog() {
    dialog::on_init_dialog();
    names.clear();
    if (!images || images->count() == 0)
        return false;
    for (int i = 0; i < images->count(); ++i) {
        const qor::image *im = images->at(i);
        names.add(distinct_entry(names.list, im ? label_of(*im) : std::string()));
    }
    names.fill();
    // By position: a text search could stop at an entry that begins alike.
    const int current = images->current_index();
    if (current >= 0 && current < names.count()) {
        names.set_name(names.list[std::size_t(current)]);
        if (names.combo)
            names.combo->set_cur_sel(current);
    }
    return true;
}

void dlgViewImage::on_ok() {
    dialog::on_ok();
    if (!ended() || !images || !names.combo)
        return;
    const int index = names.combo->cur_sel();
    names.selected_text();
    if (index >= 0 && index < names.count() && index < images->count())
        images->select(index);
}
