// The operation dialog family: one table per class drives the settings, the
// data exchange, the range check and the radio groups.
#include "tarnis/dialogs/operation_dialog.h"

#include "api/settings.h"
#include "daxo/settings.h"
#include "ui/data_exchange.h"

#include <algorithm>
#include <type_traits>

namespace tarnis {

namespace {

// Picks the settings call by the member's type at compile time; whatever is neither int nor float
// takes the double call. write_setting branches the same way, so that a value is read back as the
// type it was written in.
template <class T> T read_setting(const std::string &section, const char *key, T value) {
    if constexpr (std::is_same_v<T, int>)
        return read_int_setting(section, key, value);
    else if constexpr (std::is_same_v<T, float>)
        return read_float_setting(section, key, value);
    else
        return read_double_setting(section, key, value);
}

template <class T> void write_setting(const std::string &section, const char *key, T value) {
    if constexpr (std::is_same_v<T, int>)
        write_int_setting(section, key, value);
    else if constexpr (std::is_same_v<T, float>)
        write_float_setting(section, key, value);
    else
        write_double_setting(section, key, value);
}

// The exchange's own message for a value outside lo..hi, compared in the
// member's type as the exchange compares it; NaN fails too.
std::string range_message(const field &f) {
    if (!f.ranged)
        return {};
    return std::visit(
        [&](auto *member) -> std::string {
            using T = std::remove_pointer_t<decltype(member)>;
            // Casting the bounds matters for float members: 0.99 as a float is about 0.99000001,
            // so a typed 0.99 would exceed the double 0.99, but it equals the cast bound and
            // passes.
            const T lo = T(f.lo), hi = T(f.hi), v = *member;
            if (lo <= v && v <= hi)
                return {};
            if constexpr (std::is_same_v<T, int>)
                return ui::text_integer_between(lo, hi);
            else
                return ui::text_number_between(lo, hi);
        },
        f.member);
}

// An explicit list of codes wins; otherwise codes count up from first_code. With first_code 0 the
// fifth button has code 4, while the list {1, -1} gives the second button -1.
int button_code(const field &f, std::size_t i) {
    return f.codes.empty() ? f.first_code + int(i) : f.codes[i];
}

// The button of the member's code; 0 when no button has it.
int radio_code_button(const field &f) {
    const int code = *std::get<int *>(f.member);
    for (std::size_t i = 0; i < f.buttons.size(); ++i)
        if (button_code(f, i) == code)
            return f.buttons[i];
    return 0;
}

} // namespace

// Fills buttons and codes side by side, so both have the same length; button_code relies on that
// when it indexes codes by a button's position.
field radio_codes(const char *key, int &member, std::vector<std::pair<int, int>> buttons) {
    field f = radio(key, member, {});
    for (const auto &[id, code] : buttons) {
        f.buttons.push_back(id);
        f.codes.push_back(code);
    }
    return f;
}

// Both ends are included: 1509 to 1511 gives three ids. A last below first gives an empty list.
std::vector<int> id_run(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

ui::dialog_template operation_template(int id, const char *caption,
                                       std::vector<ui::control_template> controls) {
    controls.push_back(ui::ok_button());
    controls.push_back(ui::cancel_button());
    return {id, caption, "MS Sans Serif", 8, std::move(controls)};
}

void add_radios(std::vector<ui::control_template> &controls, int first,
                std::initializer_list<const char *> texts, int box) {
    for (const char *text : texts)
        controls.push_back(ui::radio(first++, text, box));
}

void map_empty(ui::dialog &d, ui::event e, std::initializer_list<int> ids) {
    for (int id : ids)
        d.on(e, id, [] {});
}

// fields() is of no use here: during base construction a virtual call does not reach the derived
// class. The radio handlers, which need the table, are set up in on_init_dialog.
operation_dialog::operation_dialog(const ui::dialog_template &t, std::string section,
                                   ui::window *parent)
    : dialog(t, parent), section_(std::move(section)) {}

void operation_dialog::get_settings() {
    for (const field &f : fields())
        if (f.key)
            std::visit([&](auto *member) { *member = read_setting(section_, f.key, *member); },
                       f.member);
}

void operation_dialog::write_settings() {
    const qor::settings_batch batch; // one write of the file for the dialog
    for (const field &f : fields())
        if (f.key)
            std::visit([&](auto *member) { write_setting(section_, f.key, *member); }, f.member);
}

std::vector<field> operation_dialog::exchanged() {
    std::vector<field> all = fields();
    std::vector<field> out;
    std::vector<int> order = exchange_order();
    if (order.empty()) {
        for (field &f : all)
            if (f.control != 0)
                out.push_back(std::move(f));
        return out;
    }
    // The given order decides alone: a field whose control is missing from it is not exchanged,
    // and an id named twice is exchanged twice. Fields are therefore copied here and not moved.
    for (int id : order)
        for (field &f : all)
            if (f.control == id)
                out.push_back(f);
    return out;
}

std::string operation_dialog::check_ranges() {
    for (const field &f : exchanged())
        if (std::string text = range_message(f); !text.empty())
            return text;
    return {};
}

void operation_dialog::do_data_exchange(ui::data_exchange &dx) {
    for (const field &f : exchanged())
        std::visit(
            [&](auto *member) {
                using T = std::remove_pointer_t<decltype(member)>;
                // The return ends the lambda for one field, not the loop. Further down, min_max is
                // given no control id, so it directly follows the text call of the field it
                // checks.
                if constexpr (std::is_same_v<T, int>)
                    if (f.what == field::kind::check)
                        return dx.check(f.control, *member);
                dx.text(f.control, *member);
                if (f.ranged)
                    dx.min_max(*member, T(f.lo), T(f.hi));
            },
            f.member);
}

bool operation_dialog::on_init_dialog() {
    // The radio buttons' handlers are the family's: the code, then the refresh.
    for (const field &f : fields())
        if (f.what == field::kind::radio)
            for (std::size_t i = 0; i < f.buttons.size(); ++i)
                on(ui::event::clicked, f.buttons[i],
                   [this, member = std::get<int *>(f.member), code = button_code(f, i)] {
                       *member = code;
                       // The member is set before the call, so an override of radio_clicked sees
                       // the new code. The handler keeps its own copies of the pointer and the
                       // code because the table from fields() is gone by the time of a click.
                       radio_clicked(*member);
                   });
    // The order matters: settings go into the members, derive_fields runs on them,
    // update_data(false) shows the result, and refresh then sets the buttons and enabled states.
    dialog::on_init_dialog();
    get_settings();
    derive_fields();
    update_data(false);
    refresh();
    return true;
}

void operation_dialog::refresh() {
    check_radio_groups();
    enable_controls();
}

void operation_dialog::check_radio_groups(unmatched_code rule) {
    for (const field &f : fields())
        if (f.what == field::kind::radio && !f.buttons.empty()) {
            const int button = radio_code_button(f);
            if (button == 0 && rule == unmatched_code::keeps_group)
                continue;
            // Buttons may be listed in any order, so the lowest and highest ids are looked up. For
            // 1435 and 1437 with code -1 the call is (1435, 1437, 1437). The range covers the ids
            // between them too, so no button of another group may lie inside it.
            auto [lo, hi] = std::minmax_element(f.buttons.begin(), f.buttons.end());
            check_radio_button(*lo, *hi, button);
        }
}

// A failed exchange or check_values leaves the dialog open with nothing saved. check_values comes
// second because it works on the members the exchange has just filled.
void operation_dialog::on_ok() {
    if (!update_data(true) || !check_values())
        return;
    write_settings();
    end_dialog(ui::IDOK);
}

} // namespace tarnis
