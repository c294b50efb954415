#pragma once

// The shape every operation dialog of the plug-in shares. A class lists its
// fields once, as a table bound to its members (settings key, member, control,
// range); loading from the settings store, storing, the data exchange and the
// range check all walk that table. The classes work unshown as well: the
// pipeline sets or reads their members and calls the settings functions and
// check_ranges without a window.
#include "ui/dialog.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarnis {

// One field of an operation dialog, bound to a member of the dialog object.
struct field {
    enum class kind { edit, check, radio };

    kind what = kind::edit;
    const char *key = nullptr; // settings key; null: never stored (display fields)
    std::variant<int *, float *, double *> member;
    int control = 0;     // the edit or check box exchanged; 0 for radio groups
    bool ranged = false; // tested against lo..hi (both ends included) on OK
    double lo = 0;
    double hi = 0;
    std::vector<int> buttons; // radio: the group's buttons in code order
    int first_code = 1;       // radio: the first button's code, the next ones count up
    std::vector<int> codes{}; // radio: each button's own code, when they do not count up
};

// An edit of an int, float or double member, tested on OK against lo..hi in the
// member's type.
template <class T> field edit(const char *key, T &member, int control, double lo, double hi) {
    return {field::kind::edit, key, &member, control, true, lo, hi, {}, 1};
}
// An edit without a range test.
template <class T> field edit(const char *key, T &member, int control) {
    return {field::kind::edit, key, &member, control, false, 0, 0, {}, 1};
}
// A display field: filled by the operation, exchanged, never stored.
template <class T> field display(T &member, int control) {
    return edit(nullptr, member, control);
}
template <class T> field display(T &member, int control, double lo, double hi) {
    return edit(nullptr, member, control, lo, hi);
}
// A value stored and carried, shown by no control.
template <class T> field stored(const char *key, T &member) {
    return edit(key, member, 0);
}
// A check box (0 or 1).
inline field check(const char *key, int &member, int control) {
    return {field::kind::check, key, &member, control, false, 0, 0, {}, 1};
}
// A radio group kept by code: not exchanged; its click handlers set the code.
inline field radio(const char *key, int &member, std::vector<int> buttons, int first_code = 1) {
    return {field::kind::radio, key, &member, 0, false, 0, 0, std::move(buttons), first_code};
}
// A radio group whose buttons carry codes of their own ("Peaks" 1 and "Pits"
// -1; polynomial powers 0, 3, 6, 10): pairs of button and code.
field radio_codes(const char *key, int &member, std::vector<std::pair<int, int>> buttons);
// The ids first..last, for groups numbered without gaps.
std::vector<int> id_run(int first, int last);

// A template of the family: the controls, then OK and Cancel. Group boxes have
// no id of their own in the plug-in's templates; they take ids from 9001 on, so
// that controls can name the box they sit in.
ui::dialog_template operation_template(int id, const char *caption,
                                       std::vector<ui::control_template> controls);
// Appends radio buttons in the group box, one per text, numbered from `first`.
void add_radios(std::vector<ui::control_template> &controls, int first,
                std::initializer_list<const char *> texts, int box);
// Maps handlers that do nothing, one per control.
void map_empty(ui::dialog &d, ui::event e, std::initializer_list<int> ids);

// Process-wide last-used values of a dialog class: they start at the defaults
// written in V, each new dialog starts from them, and the operation copies the
// accepted values back after OK (`CGauss::statics = dialog;`).
template <class V> struct remembered : V {
    static inline V statics{};
    remembered() : V(statics) {}
};

class operation_dialog : public ui::dialog {
  public:
    // Every stored field, in the table's order, from the settings store; an absent
    // or unreadable value leaves the member as it is.
    void get_settings();
    // Every stored field, in the table's order, into the settings store.
    void write_settings();
    // The message OK would show for the first field out of its range, in the
    // exchange order; empty when all pass. Needs no window.
    std::string check_ranges();
    // The settings section; empty for a dialog that stores nothing.
    const std::string &section() const { return section_; }

    // Loads the settings, fills the controls, checks the radio buttons and applies
    // the class's enabling rules.
    bool on_init_dialog() override;
    // Every exchanged field in the exchange order, each followed by its range test.
    void do_data_exchange(ui::data_exchange &dx) override;
    // Exchange and tests, the class's own checks, then the settings and IDOK.
    void on_ok() override;

  protected:
    operation_dialog(const ui::dialog_template &t, std::string section, ui::window *parent);

    // The class's fields in the settings order.
    virtual std::vector<field> fields() = 0;
    // Control ids in the exchange order, where it differs from the table's.
    virtual std::vector<int> exchange_order() { return {}; }
    // Fields computed from the loaded ones when the dialog opens.
    virtual void derive_fields() {}
    // The class's enabling rules, after the radio groups are refreshed.
    virtual void enable_controls() {}
    // The class's own checks after a good exchange on OK; false keeps the dialog
    // open and stores nothing (the check shows its own message).
    virtual bool check_values() { return true; }

    // Checks the button of each radio group's code (none when no button has it),
    // then applies the enabling rules. Runs on opening and after each radio click.
    virtual void refresh();
    // A radio button's click, after its group's member took the button's code:
    // the refresh, unless the class does less (or more) for that group.
    virtual void radio_clicked(const int &member) {
        (void)member;
        refresh();
    }

    // What a group's buttons do when its member matches none of their codes.
    enum class unmatched_code { clears_group, keeps_group };
    // The first half of the refresh: the radio groups only.
    void check_radio_groups(unmatched_code rule = unmatched_code::clears_group);

  private:
    std::vector<field> exchanged();

    std::string section_;
};

} // namespace tarnis
