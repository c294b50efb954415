/*
 * Edits the families held in the global field data and the assignment of blocks to them. The main
 * dialog works on a copy of one family in its own members: load_family fills the copy and
 * save_family writes it back to the family called currentName, so name and copy must belong
 * together whenever a save runs. Most handlers change the copy and then save it and redraw the
 * view, without waiting for OK. Two small dialogs ask for a new name or for the target of a move.
 * The master and the view may both be null, and the code that uses them tests for that.
 */
#include "orvex/dlg_family.h"

#include "orvex/colour_choice.h"
#include "orvex/dlg_options_function.h"
#include "orvex/dlg_spectrum_bar.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"

#include "api/field_data.h"
#include "api/field_selection.h"
#include "daxo/field_data.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"
#include "ui/data_exchange.h"
#include "ui/dialog_template.h"

#include <map>
#include <vector>

namespace {

// Returns a reference to the shared map, so changes made through it take effect in the program's
// data at once.
std::map<std::string, qor::Family> &families() {
    return qor::get_field_data().families;
}

// Gives null for an unknown name. The match is exact, including case, and the pointer holds until
// that family is erased.
qor::Family *family_named(const std::string &name) {
    auto it = families().find(name);
    return it == families().end() ? nullptr : &it->second;
}

// The family names in map order into the list and its combo; names differing
// only in case are listed once.
void list_families(ComboBoxName &list) {
    list.clear();
    for (const auto &[name, family] : families())
        list.add(name);
    list.fill();
}

std::string quoted(const std::string &name) {
    return "The family  ' " + name + " '  ";
}

// The selection field may be missing (a master never updated): then nothing
// is selected, and asking would raise.
bool has_selection(dlgFamily::master_type &m) {
    const int k = m.field_index("$_selection");
    // The tests run in this order because each guards the next: a negative index must not reach
    // the array, nor a null field the element call.
    return k >= 0 && m.fields[size_t(k)] &&
           m.fields[size_t(k)]->element() == qor::field_element::flag;
}

const ui::dialog_template &new_name_resource() {
    static const ui::dialog_template t{
        dlgNewName::IDD,
        "Name",
        "MS Sans Serif",
        8,
        {ui::edit(dlgNewName::IDC_NAME, ""), ui::ok_button(), ui::cancel_button()}};
    return t;
}

const ui::dialog_template &name_from_list_resource() {
    static const ui::dialog_template t{dlgNameFromList::IDD,
                                       "Select from List",
                                       "MS Sans Serif",
                                       8,
                                       {ui::combo_box(dlgNameFromList::IDC_FAMILIES, "", 0,
                                                      ui::style::drop_down | ui::style::sort),
                                        ui::ok_button(), ui::cancel_button()}};
    return t;
}

const ui::dialog_template &family_resource() {
    static const ui::dialog_template t = [] {
        using C = dlgFamily;
        const unsigned beside = ui::style::beside;
        const int options = C::IDC_OPTIONS_GROUP, edit = C::IDC_LIST_GROUP;
        return ui::dialog_template{
            C::IDD,
            "Families",
            "MS Sans Serif",
            8,
            {ui::group_box(options, "Family Options"),
             ui::combo_box(C::IDC_FAMILIES, "", options, ui::style::drop_down | ui::style::sort),
             ui::button(C::IDC_COLOR, "Color", options),
             ui::check_box(C::IDC_ACTIVE, "Active", options, beside),
             ui::button(C::IDC_ACTIVE_ALL, "Active All", options),
             ui::button(C::IDC_INACTIVE_ALL, "Inactive All", options, beside),
             ui::edit(C::IDC_FUNCTION, "", options, ui::style::read_only),
             ui::button(C::IDC_SET_FIELD, "Set Field...", options),
             ui::button(C::IDC_PALETTE, "Palette...", options, beside),
             ui::group_box(edit, "Edit Families List"), ui::button(C::IDC_ADD, "Add...", edit),
             ui::button(C::IDC_MOVE_BLOCKS, "Move Blocks to...", edit, beside),
             ui::button(C::IDC_DELETE, "Delete", edit, beside), ui::ok_button()}};
    }();
    return t;
}

} // namespace

dlgNewName::dlgNewName(ui::window *parent) : dialog(new_name_resource(), parent) {}

void dlgNewName::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_NAME, text);
}

dlgNameFromList::dlgNameFromList(ui::window *parent) : dialog(name_from_list_resource(), parent) {
    on(ui::event::sel_change, IDC_FAMILIES, [this] { chosenName = familyCombo.selected_text(); });
}

bool dlgNameFromList::on_init_dialog() {
    dialog::on_init_dialog();
    // The first family in map order is preselected. With no families the name stays empty, which
    // OnMoveBlocks treats as nothing chosen.
    chosenName = families().empty() ? std::string() : families().begin()->first;
    familyCombo.attach(item(IDC_FAMILIES));
    list_families(familyCombo);
    familyCombo.set_name(chosenName);
    familyCombo.select_current();
    return true;
}

void dlgNameFromList::on_ok() {
    // Read once more from the list, so that OK returns the item shown even if no selection event
    // came.
    chosenName = familyCombo.selected_text();
    end_dialog(ui::IDOK);
}

dlgFamily::dlgFamily() : dialog(family_resource()) {
    on(ui::event::sel_change, IDC_FAMILIES, [this] { OnSelectFamily(); });
    on(ui::event::clicked, IDC_ACTIVE, [this] { OnActive(); });
    on(ui::event::clicked, IDC_ACTIVE_ALL, [this] { OnActiveAll(true); });
    on(ui::event::clicked, IDC_INACTIVE_ALL, [this] { OnActiveAll(false); });
    on(ui::event::clicked, IDC_COLOR, [this] { OnColor(); });
    on(ui::event::clicked, IDC_SET_FIELD, [this] { OnSetField(); });
    on(ui::event::clicked, IDC_PALETTE, [this] { OnPalette(); });
    on(ui::event::clicked, IDC_ADD, [this] { OnAdd(); });
    on(ui::event::clicked, IDC_DELETE, [this] { OnDelete(); });
    on(ui::event::clicked, IDC_MOVE_BLOCKS, [this] { OnMoveBlocks(); });
}

dlgFamily &family_dialog() {
    static dlgFamily dialog;
    return dialog;
}

void dlgFamily::do_data_exchange(ui::data_exchange &dx) {
    dx.check(IDC_ACTIVE, shown);
    dx.text(IDC_FUNCTION, functionText);
}

bool dlgFamily::on_init_dialog() {
    familyCombo.attach(item(IDC_FAMILIES));
    // This resets currentName to the first family, so each opening starts there and load_family
    // then fetches the rest of its settings.
    fill_family_list();
    load_family(currentName);
    return true;
}

// Copies a family into the dialog's members and shows them. An unknown name leaves the copy and
// currentName as they were and only rewrites the controls.
void dlgFamily::load_family(const std::string &name) {
    if (const qor::Family *f = family_named(name)) {
        currentName = f->name;
        red = f->colour.red;
        green = f->colour.green;
        blue = f->colour.blue;
        alpha = f->colour.alpha;
        shown = f->shown ? 1 : 0;
        // functionText is what the read-only box shows and save_family stores; functionName is
        // what the other methods test and pass on. The two are set together.
        functionText = functionName = f->function_name;
        mode = f->mode;
        limitMin = f->min;
        limitMax = f->max;
        palette = f->palette;
    }
    update_data(false);
}

// Writes the whole copy into the family called currentName and does nothing if there is none. A
// caller that switches currentName without loading thereby gives the new family the old one's
// settings, which OnAdd uses on purpose.
void dlgFamily::save_family() {
    ui::wait_cursor wait;
    qor::Family *f = family_named(currentName);
    if (!f)
        return;
    f->colour = RGBA{red, green, blue, alpha};
    f->shown = shown != 0;
    f->function_name = functionText;
    f->mode = mode;
    f->min = limitMin;
    f->max = limitMax;
    f->palette = palette;
}

void dlgFamily::enable_palette() {
    // The palette needs a function to colour by, so its button is off while none is set.
    enable_item(IDC_PALETTE, !functionName.empty());
    update_data(false);
}

void dlgFamily::refresh() {
    ui::wait_cursor wait;
    if (!view)
        return;
    // The drawing data is rebuilt before the view is invalidated, so the next paint already uses
    // the new settings.
    if (OrvexDoc *doc = view->GetDocument())
        doc->field_draw.rebuild();
    view->invalidate(true);
}

// Takes only the name, colour and visibility. The function, limits and palette still belong to the
// previous family until load_family runs, so no save may come in between.
void dlgFamily::take_first_family() {
    if (families().empty()) {
        currentName.clear();
        return;
    }
    const qor::Family &first = families().begin()->second;
    currentName = first.name;
    red = first.colour.red;
    green = first.colour.green;
    blue = first.colour.blue;
    alpha = first.colour.alpha;
    shown = first.shown ? 1 : 0;
}

void dlgFamily::select_name(const std::string &name) {
    familyCombo.set_name(name);
    familyCombo.select_current();
}

void dlgFamily::fill_family_list() {
    take_first_family();
    list_families(familyCombo);
    select_name(currentName);
}

// The common end of an edit. The members must hold the new values before the call, because they
// are what gets saved and then written to the controls.
void dlgFamily::store_and_refresh() {
    save_family();
    enable_palette();
    save_family();
    refresh();
}

void dlgFamily::OnSelectFamily() {
    // The controls are read before the new family is loaded; in the other order their old contents
    // would overwrite the loaded values.
    update_data(true);
    currentName = familyCombo.selected_text();
    load_family(currentName);
}

void dlgFamily::OnActive() {
    // The member is flipped rather than read from the check box; the control is brought into line
    // by the update in enable_palette.
    shown = shown ? 0 : 1;
    store_and_refresh();
}

void dlgFamily::OnActiveAll(bool shown_all) {
    for (auto &[name, family] : families())
        family.shown = shown_all;
    // The copy has to follow the map, or the save below would put the old visibility back into the
    // current family.
    shown = shown_all ? 1 : 0;
    update_data(false);
    save_family();
    refresh();
}

void dlgFamily::OnColor() {
    RGBA colour{red, green, blue, alpha};
    if (choose_colour(colour, this)) {
        // The chosen colour's alpha is not taken over, so the family keeps its own.
        red = colour.red;
        green = colour.green;
        blue = colour.blue;
    }
    store_and_refresh();
}

void dlgFamily::function_range(const std::string &name, double &lo, double &hi) const {
    const int k = master ? master->field_index(name) : -1;
    // Without a master, with an unknown function or when no limits can be had, the range falls
    // back to 0 to 1.
    if (k < 0 || !master->function_limits(k, lo, hi)) {
        lo = 0;
        hi = 1;
    }
}

void dlgFamily::OnSetField() {
    if (!master)
        return;
    dlgOptionsFunction chooser(*master, functionName, this);
    if (chooser.do_modal() != ui::IDOK)
        return;
    // Compared before the members are overwritten, since afterwards both sides would be equal.
    const bool changed = chooser.function_name != functionName || chooser.mode != mode;
    functionText = functionName = chooser.function_name;
    mode = chooser.mode;
    // The display limits start as the full data range of the chosen function.
    function_range(functionName, limitMin, limitMax);
    if (changed)
        store_and_refresh();
}

void dlgFamily::OnPalette() {
    if (functionName.empty())
        return;
    // The spectrum dialog is shared, so each input has to be set before it opens; otherwise it
    // would show values from an earlier use.
    dlgSpectrumBar &bar = spectrum_bar_dialog();
    bar.function_name = functionName;
    function_range(functionName, bar.data_minimum, bar.data_maximum);
    bar.display_minimum = limitMin;
    bar.display_maximum = limitMax;
    bar.palette = palette;
    bar.do_modal();
    // The result of do_modal is not looked at: whatever the bar holds when it closes becomes the
    // family's setting.
    limitMin = bar.display_minimum;
    limitMax = bar.display_maximum;
    palette = bar.palette;
    store_and_refresh();
}

void dlgFamily::OnAdd() {
    dlgNewName asked(this);
    if (asked.do_modal() != ui::IDOK)
        return;
    const std::string name = asked.text;
    if (name.empty()) {
        ui::message_box("Family's name is absent!", ui::MB_OK);
        return;
    }
    // This test must precede the insertion below, which would replace an existing family of that
    // name with a blank one.
    if (family_named(name)) {
        ui::message_box(quoted(name) + "exists already!", ui::MB_OK);
        return;
    }
    qor::Family added;
    added.name = name;
    added.value = 0;
    families()[name] = added;
    // The list first, so that the base family's settings are the ones taken
    // even when another family comes first in the list.
    fill_family_list();
    // This makes the base family current and fills the copy from it. Setting currentName to the
    // new name afterwards makes save_family write that copy into the new family, which so starts
    // with the base family's colour, function, limits and palette.
    load_family(qor::base_family_name());
    select_name(name);
    currentName = name;
    save_family();
    enable_palette();
}

// Asks for confirmation, then removes the current family from the map, the combo and the name
// list. It does not check for blocks itself: callers must make sure that the family is empty and
// is not the base family.
void dlgFamily::delete_current() {
    if (ui::message_box(quoted(currentName) + "will be deleted!\n\n Are you sure?", ui::MB_YESNO) ==
        ui::IDNO)
        return;
    families().erase(currentName);
    // The combo's own search ignores case: the item of exactly this name.
    if (ui::control *combo = familyCombo.combo)
        for (int i = 0; i < combo->count(); ++i)
            if (combo->item_text(i) == currentName) {
                // Deleting shifts the items after it, so the loop stops here. A name left out of
                // the list because another differs only in case has no item, and the loop then
                // ends without deleting.
                combo->delete_string(i);
                break;
            }
    std::erase(familyCombo.list, currentName);
    // currentName changes only now, since the steps above still need the deleted name.
    take_first_family();
    select_name(currentName);
    // Loads the rest of the newly selected family, so that the saves below do not write the
    // deleted family's function and limits into it.
    OnSelectFamily();
    save_family();
    enable_palette();
    save_family();
    refresh();
}

void dlgFamily::OnDelete() {
    // One block is enough to refuse the deletion, since its family name would then refer to
    // nothing.
    if (master)
        for (int b = 0; b < master->blocks_number(); ++b)
            if (master->block_family(b) == currentName) {
                ui::message_box(quoted(currentName) + "is not empty!", ui::MB_OK);
                return;
            }
    if (currentName == qor::base_family_name()) {
        ui::message_box(quoted(currentName) + "can't be deleted!", ui::MB_OK);
        return;
    }
    delete_current();
}

void dlgFamily::OnMoveBlocks() {
    dlgNameFromList picker(this);
    if (picker.do_modal() != ui::IDOK)
        return;
    const std::string target = picker.chosenName;
    // Moving a family's blocks to itself is refused too; otherwise the question below could delete
    // the family that holds them.
    if (target.empty() || target == currentName || !family_named(target))
        return;
    if (master)
        for (int b = 0; b < master->blocks_number(); ++b)
            if (master->block_family(b) == currentName)
                master->set_block_family(b, target);
    // By now no block of the master is left in the old family, so it may go without OnDelete's
    // check. delete_current asks once more before it erases.
    if (currentName != qor::base_family_name() &&
        ui::message_box("Whould you like to delete family  ' " + currentName + " '  ?",
                        ui::MB_YESNO) != ui::IDNO)
        delete_current();
    select_name(target);
    // This also makes the target current, whether or not the deletion took place and left the
    // first family selected.
    load_family(target);
    store_and_refresh();
}

void dlgFamily::on_ok() {
    ui::wait_cursor wait;
    update_data(true);
    // A block without nodes holds no selected node (and asking it would raise).
    if (master && has_selection(*master))
        for (int b = 0; b < master->blocks_number(); ++b)
            if (master->nodes_number(b) > 0 && qor::block_selection_state(*master, b) != 0)
                master->set_block_family(b, currentName);
    save_family();
    // The selection is cleared only after the loop above has used it.
    if (master && has_selection(*master))
        qor::unselect_all(*master);
    if (view) {
        if (OrvexDoc *doc = view->GetDocument())
            doc->UpdateField(true, false);
        view->invalidate(true);
    }
    end_dialog(ui::IDOK);
}
