#pragma once

// "Families": the editor of the block families of the process's field data,
// with its two pickers. Every command stores its effect in the family map at
// once; only OK moves blocks (those holding selected nodes) into the current
// family.
#include "api/combo_box_name.h"
#include "api/field_master.h"
#include "api/palette.h"
#include "api/xyz_vec.h"
#include "ui/dialog.h"

#include <string>

class OrvexView;

// "Name": the name of a new family.
class dlgNewName : public ui::dialog {
  public:
    static constexpr int IDD = 233;
    static constexpr int IDC_NAME = 1344;

    explicit dlgNewName(ui::window *parent = nullptr);
    void do_data_exchange(ui::data_exchange &dx) override;

    std::string text = "NewFamily";
};

// "Select from List": one of the families.
class dlgNameFromList : public ui::dialog {
  public:
    static constexpr int IDD = 234;
    static constexpr int IDC_FAMILIES = 1328;

    explicit dlgNameFromList(ui::window *parent = nullptr);
    // The first family chosen.
    bool on_init_dialog() override;
    void on_ok() override;

    ComboBoxName familyCombo;
    std::string chosenName;
};

class dlgFamily : public ui::dialog {
  public:
    static constexpr int IDD = 231;
    static constexpr int IDC_COLOR = 1322;
    static constexpr int IDC_FAMILIES = 1328;
    static constexpr int IDC_ACTIVE = 1330;
    static constexpr int IDC_ADD = 1334;
    static constexpr int IDC_DELETE = 1335;
    static constexpr int IDC_OPTIONS_GROUP = 1343;
    static constexpr int IDC_FUNCTION = 1344;
    static constexpr int IDC_ACTIVE_ALL = 1345;
    static constexpr int IDC_INACTIVE_ALL = 1346;
    static constexpr int IDC_LIST_GROUP = 1347;
    static constexpr int IDC_MOVE_BLOCKS = 1349;
    static constexpr int IDC_SET_FIELD = 1352;
    static constexpr int IDC_PALETTE = 1353;
    using master_type = qor::FieldMaster<qor::xyzVec<double>>;

    dlgFamily();
    // Opens on the first family.
    bool on_init_dialog() override;
    void do_data_exchange(ui::data_exchange &dx) override;
    // The blocks holding selected nodes join the current family; the
    // selection is cleared and the document updated.
    void on_ok() override;

    // The working copy from the family of that name (when there is one), then
    // into the controls.
    void load_family(const std::string &name);
    // The working copy into the current family; its name and value stay.
    void save_family();
    // "Palette..." only with a function.
    void enable_palette();
    // The view's lists rebuilt and the view repainted.
    void refresh();
    // The list of family names (names differing only in case listed once),
    // the first family current.
    void fill_family_list();

    void OnSelectFamily();
    void OnActive();
    void OnActiveAll(bool shown_all);
    void OnColor();
    void OnSetField();
    void OnPalette();
    void OnAdd();
    void OnDelete();
    void OnMoveBlocks();

    OrvexView *view = nullptr; // the command target
    master_type *master = nullptr;
    ComboBoxName familyCombo;
    std::string currentName;
    int shown = 1;
    double red = 1, green = 1, blue = 1, alpha = 1;
    std::string functionText;
    std::string functionName;
    int mode = 0; // 0 "Surface", 1 "Field"
    double limitMin = 0, limitMax = 0;
    ::palette palette;

  private:
    // The first family's name, colour and shown state become current.
    void take_first_family();
    // Makes the name the list's current one and selects it.
    void select_name(const std::string &name);
    // Asks, then erases the current family and moves on to the first one.
    void delete_current();
    // The function's range over the field; 0 and 1 for a name the master lacks.
    void function_range(const std::string &name, double &lo, double &hi) const;
    void store_and_refresh();
};

// The program's one families dialog.
dlgFamily &family_dialog();
