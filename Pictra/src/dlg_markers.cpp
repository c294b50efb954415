/*
 * Edits the marker size, cap area and regime through a reference to the caller's mark_options, and
 * keeps them in the settings section "Mark". Opening the dialog loads the stored values, a click
 * on a radio button writes its index at once, and both ways of closing go through store. The two
 * free functions turn the stored indices into pixel sizes.
 */
#include "pictra/dlg_markers.h"

#include "api/settings.h"
#include "daxo/settings.h"
#include "ui/data_exchange.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int IDC_SIZE_GROUP = 1030;
constexpr int IDC_CAP_GROUP = 1021;
constexpr int IDC_REGIME_GROUP = 1040;
const char* const section = "Mark";

// Gives n consecutive ids, so first 100 and n 3 yield 100, 101, 102. The exchange relies on the
// order: a button's place in the list is the value kept in the options.
std::vector<int> ids_from(int first, int n) {
    std::vector<int> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(first + i);
    return ids;
}

const ui::dialog_template& resource() {
    static const ui::dialog_template t = [] {
        using ui::radio;
        // The first radio button of each set carries the group style, which separates size, cap
        // and regime into independent choices. Ids must stay consecutive within a set, because the
        // click handlers and ids_from compute them from the first one.
        const unsigned first = ui::style::group;
        const int s = dlgMarkers::IDC_SIZE_FIRST, c = dlgMarkers::IDC_CAP_FIRST,
                  r = dlgMarkers::IDC_REGIME_FIRST;
        return ui::dialog_template{
            dlgMarkers::IDD,
            "Mark Options",
            "MS Sans Serif",
            8,
            {ui::group_box(IDC_SIZE_GROUP, "Size"),
             radio(s, "&3x3", IDC_SIZE_GROUP, first),
             radio(s + 1, "&5x5", IDC_SIZE_GROUP),
             radio(s + 2, "&7x7", IDC_SIZE_GROUP),
             radio(s + 3, "&9x9", IDC_SIZE_GROUP),
             radio(s + 4, "11&x11", IDC_SIZE_GROUP),
             radio(s + 5, "1&5x15", IDC_SIZE_GROUP),
             ui::group_box(IDC_CAP_GROUP, "Cap area"),
             radio(c, "&1x1", IDC_CAP_GROUP, first),
             radio(c + 1, "&4x4", IDC_CAP_GROUP),
             radio(c + 2, "&8x8", IDC_CAP_GROUP),
             radio(c + 3, "1&2x12", IDC_CAP_GROUP),
             radio(c + 4, "1&6x16", IDC_CAP_GROUP),
             radio(c + 5, "24&x24", IDC_CAP_GROUP),
             ui::group_box(IDC_REGIME_GROUP, "Regime"),
             radio(r, "&Add", IDC_REGIME_GROUP, first),
             radio(r + 1, "&Move", IDC_REGIME_GROUP),
             radio(r + 2, "A&ctivate/", IDC_REGIME_GROUP),
             ui::static_text(ui::IDC_STATIC, "Disactivate", IDC_REGIME_GROUP, ui::style::beside),
             radio(r + 3, "&Delete", IDC_REGIME_GROUP),
             ui::ok_button(),
             ui::cancel_button()}};
    }();
    return t;
}

} // namespace

mark_options& marking_options() {
    // One instance lives for the whole program and callers get a writable reference to it, so a
    // change made through one is seen by the others.
    static mark_options options;
    return options;
}

int marker_size_pixels(int size_index) {
    // The order matches the size radio buttons. An index outside 0 to 5 is clamped, so -1 gives 3
    // and 9 gives 15.
    static const int sizes[6] = {3, 5, 7, 9, 11, 15};
    return sizes[std::clamp(size_index, 0, 5)];
}

int cap_half_size(int cap_index) {
    // Half the side named by the cap button: index 1, "4x4", gives 2 and index 5, "24x24", gives
    // 12. The "1x1" entry is 1, since half of it would be no whole pixel.
    static const int halves[6] = {1, 2, 4, 6, 8, 12};
    return halves[std::clamp(cap_index, 0, 5)];
}

dlgMarkers::dlgMarkers(mark_options& options_, ui::window* parent)
    : dialog(resource(), parent), options(options_) {
    // A click takes effect at once: Cancel keeps it too.
    for (int i = 0; i < 6; ++i) {
        // The index is captured by value because each handler runs long after the loop has ended.
        on(ui::event::clicked, IDC_SIZE_FIRST + i, [this, i] { options.size = i; });
        on(ui::event::clicked, IDC_CAP_FIRST + i, [this, i] { options.cap = i; });
    }
    for (int i = 0; i < 4; ++i)
        on(ui::event::clicked, IDC_REGIME_FIRST + i, [this, i] { options.regime = i; });
}

bool dlgMarkers::on_init_dialog() {
    // The stored choices go into options before the base class initialises the dialog, so the
    // controls can start from them. The cap index is kept under the key "Cursor Size".
    options.size = read_int_setting(section, "Marker Size", options.size);
    options.cap = read_int_setting(section, "Cursor Size", options.cap);
    options.regime = read_int_setting(section, "Regime", options.regime);
    // A stored regime outside the known range falls back to adding. Size and cap indices are
    // clamped where they are turned into pixels instead.
    if (options.regime < regime_add || options.regime > regime_delete)
        options.regime = regime_add;
    return dialog::on_init_dialog();
}

void dlgMarkers::do_data_exchange(ui::data_exchange& dx) {
    dx.radio(ids_from(IDC_SIZE_FIRST, 6), options.size);
    dx.radio(ids_from(IDC_CAP_FIRST, 6), options.cap);
    dx.radio(ids_from(IDC_REGIME_FIRST, 4), options.regime);
}

void dlgMarkers::store() {
    // The radio buttons are read back first, so the three strings written below match what the
    // dialog shows.
    update_data(true);
    qor::reg_set_string(section, "Marker Size", std::to_string(options.size));
    qor::reg_set_string(section, "Cursor Size", std::to_string(options.cap));
    qor::reg_set_string(section, "Regime", std::to_string(options.regime));
}

void dlgMarkers::on_ok() {
    store();
    end_dialog(ui::IDOK);
}

void dlgMarkers::on_cancel() {
    // Cancel stores as well, in line with clicks that have already taken effect. The controls are
    // read in store, so it has to run before end_dialog.
    store();
    end_dialog(ui::IDCANCEL);
}
