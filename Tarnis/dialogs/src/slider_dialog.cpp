// The progress-bar dialog: its template and the binding of its bar.
#include "tarnis/dialogs/slider_dialog.h"

#include "ui/dialog_template.h"

namespace {

constexpr int bar_id = 1474;

const ui::dialog_template &slider_template() {
    static const ui::dialog_template t = [] {
        // The picture keeps the bar's place in the layout; the bar covers it.
        ui::control_template place = ui::picture(bar_id);
        place.text = "Progress1";
        place.width = 400;
        place.height = 20;
        return ui::dialog_template{320, "", "MS Sans Serif", 8, {place}};
    }();
    return t;
}

} // namespace

CSlider::CSlider(ui::window *parent) : dialog(slider_template(), parent) {}

bool CSlider::on_init_dialog() {
    m_progress.destroy_window(); // each showing makes a new window
    dialog::on_init_dialog();
    bind_bar(); // a dialog never shown has no exchange
    m_progress.set_range(0, 100);
    return true;
}

void CSlider::do_data_exchange(ui::data_exchange &) {
    bind_bar();
}

void CSlider::bind_bar() {
    if (m_progress.created())
        return;
    const ui::control *place = created() ? item(bar_id) : nullptr;
    // Unshown, the bar sits where the filters' bars sit on the main window.
    const ui::rect r = place ? place->frame() : ui::rect{200, 300, 500, 320};
    m_progress.create(ui::WS_CHILD | ui::WS_VISIBLE, r, place ? this : nullptr, bar_id);
}

void CSlider::set_position(const int &position) {
    m_progress.set_pos(position);
}
