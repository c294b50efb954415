/*
 * Builds three modal dialogs: a formula editor, a help list of what a formula may contain, and a
 * prompt for a field name. Their layouts are static templates. In the editor, the buttons that
 * insert text all go through append, and the formula member and the edit control are brought into
 * step on opening, on each such click and on OK. OK checks the syntax against the variables set at
 * opening, shows a message on failure and closes; Cancel puts back the formula from the opening.
 */
#include "mervo/formula_dialogs.h"

#include "mervo/expression_error.h"
#include "mervo/expression_evaluation.h"
#include "ui/common_dialogs.h"
#include "ui/data_exchange.h"

#include <cmath>

namespace {

constexpr int IDC_FORMULA_LABEL = 3529, IDC_OPERATION = 3569, IDC_FUNCTION = 3570,
              IDC_CONSTANT = 3571, IDC_GEOMETRY = 3580;

// The function buttons in rows of four, as the editor shows them.
const std::vector<dlgFreeFormFunction::insert_button> &function_buttons() {
    // The caption is both what the button shows and what a click adds to the formula, hence the
    // open bracket. The order here sets the place on screen; the IDs need not ascend.
    static const std::vector<dlgFreeFormFunction::insert_button> b = {
        {3541, "sin("},   {3542, "cos("},  {3543, "tan("},  {3544, "pow("},  {3547, "asin("},
        {3548, "acos("},  {3549, "atan("}, {3545, "exp("},  {3546, "log("},  {3561, "log10("},
        {3559, "atan2("}, {3556, "sqrt("}, {3553, "sinh("}, {3554, "cosh("}, {3555, "tanh("},
        {3550, "fabs("},  {3551, "max("},  {3552, "min("},  {3558, "fmod("}, {3560, "floor("},
        {3557, "ceil("}};
    return b;
}

const std::vector<dlgFreeFormFunction::insert_button> &operator_buttons() {
    static const std::vector<dlgFreeFormFunction::insert_button> b = {
        {3534, "+"}, {3535, "-"}, {3533, "*"}, {3536, "/"},
        {3537, ","}, {3538, "."}, {3539, "("}, {3540, ")"}};
    return b;
}

// Button k of a group: a new row every `per_row` buttons.
ui::control_template in_rows(const dlgFreeFormFunction::insert_button &b, int group, size_t k,
                             size_t per_row) {
    // With per_row 4, buttons 0, 4 and 8 start rows and those between sit beside the one before.
    // The 21 functions fill five rows and leave ceil( alone on a sixth.
    return ui::button(b.id, b.caption, group, k % per_row == 0 ? 0 : ui::style::beside);
}

const ui::dialog_template &editor_resource() {
    // Made once, on first use, and kept until the program ends, so the returned reference stays
    // valid.
    static const ui::dialog_template t = [] {
        ui::dialog_template d{dlgFreeFormFunction::IDD, "Edit Formula ", "MS Shell Dlg", 8, {}};
        auto &c = d.controls;
        c.push_back(ui::static_text(IDC_FORMULA_LABEL, "Formula"));
        c.push_back(ui::edit(dlgFreeFormFunction::IDC_FORMULA, "", 0, ui::style::beside));
        // back() is the formula edit just added, so this must come before the next push_back.
        c.back().width = 420;
        // The IDs and captions of A, B and C, and of the constants and coordinates below, are
        // repeated in insert_buttons(). Change both places: a button missing there gets no click
        // handler.
        c.push_back(ui::button(3562, "A"));
        c.push_back(ui::button(3563, "B", 0, ui::style::beside));
        c.push_back(ui::button(3564, "C", 0, ui::style::beside));
        c.push_back(ui::group_box(IDC_OPERATION, "Operation"));
        for (size_t k = 0; k < operator_buttons().size(); ++k)
            c.push_back(in_rows(operator_buttons()[k], IDC_OPERATION, k, 4));
        c.push_back(ui::group_box(IDC_FUNCTION, "Function"));
        for (size_t k = 0; k < function_buttons().size(); ++k)
            c.push_back(in_rows(function_buttons()[k], IDC_FUNCTION, k, 4));
        c.push_back(ui::group_box(IDC_CONSTANT, "Constant"));
        const struct {
            int button;
            const char *name;
            int label;
            const char *text;
        } constants[] = {{3565, "Pi", 3573, "3.1415..."},
                         {3566, "E", 3574, "2.71828..."},
                         {3567, "DR", 3575, "180/Pi"},
                         {3568, "RD", 3576, "Pi/180"}};
        // The text beside a constant is just a label; the values passed to the check come from
        // set_variables().
        for (const auto &k : constants) {
            c.push_back(ui::button(k.button, k.name, IDC_CONSTANT));
            c.push_back(ui::static_text(k.label, k.text, IDC_CONSTANT, ui::style::beside));
        }
        c.push_back(ui::group_box(IDC_GEOMETRY, "Geometry Coordinates"));
        c.push_back(ui::button(3572, "Xi", IDC_GEOMETRY));
        c.push_back(ui::button(3578, "Yi", IDC_GEOMETRY, ui::style::beside));
        c.push_back(ui::button(3579, "Zi", IDC_GEOMETRY, ui::style::beside));
        c.push_back(
            ui::button(dlgFreeFormFunction::IDC_HELP_LIST, "Help", 0, ui::style::in_button_row));
        c.push_back(ui::ok_button());
        c.push_back(ui::cancel_button());
        return d;
    }();
    return t;
}

const ui::dialog_template &list_resource() {
    static const ui::dialog_template t{dlgFunctionsList::IDD,
                                       "Functions List",
                                       "Microsoft Sans Serif",
                                       10,
                                       {[] {
                                            auto l = ui::list_box(dlgFunctionsList::IDC_LIST, "");
                                            l.width = 460;
                                            l.height = 260;
                                            return l;
                                        }(),
                                        ui::ok_button()}};
    return t;
}

const ui::dialog_template &name_resource() {
    static const ui::dialog_template t{
        dlgNewFieldName::IDD,
        "New field name",
        "MS Sans Serif",
        8,
        {ui::edit(dlgNewFieldName::IDC_NAME, ""), ui::ok_button(), ui::cancel_button()}};
    return t;
}

} // namespace

const std::vector<dlgFreeFormFunction::insert_button> &dlgFreeFormFunction::insert_buttons() {
    // Joins the two shared tables with the buttons laid out one by one, so the constructor can
    // wire them in a single loop. Help, OK and Cancel insert no text and are left out.
    static const std::vector<insert_button> all = [] {
        std::vector<insert_button> b = {{3562, "A"}, {3563, "B"}, {3564, "C"}};
        b.insert(b.end(), operator_buttons().begin(), operator_buttons().end());
        b.insert(b.end(), function_buttons().begin(), function_buttons().end());
        const std::vector<insert_button> rest = {{3565, "Pi"}, {3566, "E"},  {3567, "DR"},
                                                 {3568, "RD"}, {3572, "Xi"}, {3578, "Yi"},
                                                 {3579, "Zi"}};
        b.insert(b.end(), rest.begin(), rest.end());
        return b;
    }();
    return all;
}

dlgFreeFormFunction::dlgFreeFormFunction(ui::window *parent) : dialog(editor_resource(), parent) {
    for (const insert_button &b : insert_buttons()) {
        const std::string caption = b.caption;
        on(ui::event::clicked, b.id, [this, caption] { append(caption); });
    }
    on(ui::event::clicked, IDC_HELP_LIST, [this] {
        // do_modal returns only once the list is closed, so the dialog can live on the stack.
        dlgFunctionsList list(this);
        list.do_modal();
    });
}

void dlgFreeFormFunction::set_variables() {
    const double pi = 4.0 * std::atan(1.0);
    // Names and values pair up by index, so an addition must go at the same place in both. A, B, C
    // and the coordinates get 1.0, which is enough to check syntax: the check needs a number for
    // each name, but its outcome does not depend on which number.
    formula_variables.names = {"A", "B", "C", "Xi", "Yi", "Zi", "Pi", "E", "DR", "RD"};
    formula_variables.values = {1.0, 1.0, 1.0,           1.0,        1.0,
                                1.0, pi,  std::exp(1.0), 180.0 / pi, pi / 180.0};
}

bool dlgFreeFormFunction::on_init_dialog() {
    const bool focus = dialog::on_init_dialog();
    set_variables();
    // Saved before any edit, because append and on_ok overwrite formula and on_cancel needs the
    // old text.
    formula_at_opening = formula;
    set_item_text(IDC_FORMULA, formula);
    return focus;
}

// The caret and any selection are ignored: the caption goes to the end.
void dlgFreeFormFunction::append(const std::string &caption) {
    // Reading the control first keeps what the user has typed since: 2* and a click on sin( give
    // 2*sin(.
    formula = get_item_text(IDC_FORMULA) + caption;
    set_item_text(IDC_FORMULA, formula);
}

// A formula that fails the check is shown and returned all the same.
void dlgFreeFormFunction::on_ok() {
    formula = get_item_text(IDC_FORMULA);
    int error = 0;
    // Only syntax codes can come back here, as the check computes no functions or quotients. A
    // formula such as sqrt(-1) closes the dialog with no message.
    if (!check_expression(formula, formula_variables.names, formula_variables.values, error)) {
        std::string text;
        expression_error_text(error, text);
        ui::message_box(text, ui::MB_OK, {}, this);
    }
    end_dialog(ui::IDOK);
}

void dlgFreeFormFunction::on_cancel() {
    formula = formula_at_opening;
    end_dialog(ui::IDCANCEL);
}

dlgFunctionsList::dlgFunctionsList(ui::window *parent) : dialog(list_resource(), parent) {}

const std::vector<std::string> &dlgFunctionsList::lines() {
    static const std::string rule(38, '_');
    // This text is kept by hand, apart from expression_function_names() and set_variables(), so a
    // new function or constant must be added here too.
    static const std::vector<std::string> l = {
        "   OPERATIONS",
        "  +    plus",
        "  -    minus",
        "  *    multiply",
        "  .    point",
        "  ,    comma",
        "  (    opening bracket",
        "  )    closing bracket",
        rule,
        "   CONSTANTS",
        "  Pi      3.14159...",
        "  E       2.71828...",
        "  DR      180/Pi (radians to degrees)",
        "  RD      Pi/180 (degrees to radians)",
        rule,
        "   GEOMETRY COORDINATES",
        "  Xi    x-coordinate of current node",
        "  Yi    y-coordinate of current node",
        "  Zi    z-coordinate of current node",
        rule,
        "   FUNCTIONS",
        "  sin(x)         Calculates the sine",
        "  cos(x)         Calculates the cosine",
        "  tan(x)         Calculates the tangent",
        "  pow(x,y)       Calculates x raised to the power of y",
        "  asin(x)        Calculates the arcsine",
        "  acos(x)        Calculates the arccosine",
        "  atan(x)        Calculates the arctangent",
        "  exp(x)         Calculates the exponential",
        "  log(x)         Calculates the natural logarithms",
        "  log10(x)       Calculates the decimal logarithms",
        "  atan2(x,y)     Calculates the arctangent of x/y",
        "  sqrt(x)        Calculates the square root",
        "  sinh(x)        Calculates the hyperbolic sine",
        "  cosh(x)        Calculates the hyperbolic cosine",
        "  tanh(x)        Calculates the hyperbolic tangent",
        "  fabs(x)        Calculates the absolute value of x",
        "  max(x,y)       Returns the largest element from pair x,y",
        "  min(x,y)       Returns the minimum element from pair x,y",
        "  fmod(x,y)      Calculates the floating-point remainder of x/y",
        "  floor(x)       Calculates the floor of x",
        "  ceil(x)        Calculates the ceiling of a value",
        rule};
    return l;
}

bool dlgFunctionsList::on_init_dialog() {
    const bool focus = dialog::on_init_dialog();
    ui::control *list = item(IDC_LIST);
    // The list is emptied before filling, so a repeated call does not double the lines. Index -1
    // follows the Win32 list-box convention of adding at the end, which keeps them in order.
    list->reset_content();
    for (const std::string &line : lines())
        list->insert_string(-1, line);
    return focus;
}

dlgNewFieldName::dlgNewFieldName(ui::window *parent) : dialog(name_resource(), parent) {}

// Ties name to the edit control. The text is not examined here, so a caller must be ready for an
// empty name or one already in use.
void dlgNewFieldName::do_data_exchange(ui::data_exchange &dx) {
    dx.text(IDC_NAME, name);
}
