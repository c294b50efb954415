// The decoration switches and the display font: read at start-up, written at
// exit, changed by "&Decorations..." and "F&onts...".
#include "pictra/decorations.h"
#include "pictra/image_view.h"
#include "pictra/log_window.h"
#include "pictra/resources.h"

#include "api/settings.h"
#include "daxo/images.h"
#include "daxo/settings.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"
#include "ui/data_exchange.h"
#include "ui/window.h"

#include <string>

namespace {

// Ties a switch to its settings key and its check box. Reading, writing, comparing and the dialog
// all loop over one table of these rows, so a new switch needs a row here to be stored, compared
// and shown as checked.
struct switch_key {
    int decors_options::*member;
    const char* key;
    int control;
};
// The keys are what the settings file holds: after a key is renamed, the value stored under the
// old one is no longer found and the switch reads as off.
const switch_key switch_keys[] = {
    {&decors_options::axes, "Axes", dlgDecors::IDC_AXES},
    {&decors_options::bar, "Bar", dlgDecors::IDC_BAR},
    {&decors_options::lattice, "Lattice", dlgDecors::IDC_LATTICE},
    {&decors_options::function, "Function", dlgDecors::IDC_FUNCTION},
    {&decors_options::info, "Info", dlgDecors::IDC_INFO},
};

const ui::dialog_template& decors_resource() {
    static const ui::dialog_template t{
        dlgDecors::IDD,
        "Decorations",
        "MS Sans Serif",
        8,
        {ui::check_box(dlgDecors::IDC_AXES, "&Axes"),
         ui::check_box(dlgDecors::IDC_LATTICE, "La&ttice"),
         ui::check_box(dlgDecors::IDC_BAR, "Function &Bar"),
         ui::check_box(dlgDecors::IDC_FUNCTION, "&Function Name"),
         ui::check_box(dlgDecors::IDC_INFO, "&Mach, Alpha, Beta"), ui::ok_button(),
         ui::cancel_button()}};
    return t;
}

int stored_int(const char* key, int fallback) {
    return read_int_setting("Font", key, fallback);
}

} // namespace

// One object shared by read(), write() and OnFonts(). Changing it does not touch the font in use
// until make_display_font() runs.
font_settings& display_font_settings() {
    static font_settings settings;
    return settings;
}

void make_display_font() {
    const font_settings& s = display_font_settings();
    display_font() = ui::font{ui::log_font{s.face, s.height, s.weight, s.italic != 0}};
}

// A stored height of 0, or none, means that no font was saved: the other font keys are then
// ignored and the default settings stand.
void decors_options::read() {
    for (const switch_key& k : switch_keys)
        this->*k.member = read_bool_setting("Decorations", k.key, false) ? 1 : 0;

    font_settings& s = display_font_settings();
    // Reset first, so that a second read cannot keep values from the one before.
    s = font_settings{};
    const int height = stored_int("Height", 0);
    if (height != 0) {
        s.height = height;
        s.weight = stored_int("Weight", 0);
        s.italic = std::uint8_t(stored_int("Italic", 0));
        s.underline = std::uint8_t(stored_int("Underline", 0));
        s.pitch_and_family = std::uint8_t(stored_int("PitchAndFamily", 0));
        // The face field holds 31 characters: a longer stored name is cut.
        s.face = qor::reg_get_string("Font", "FaceName", "System").substr(0, ui::LF_FACESIZE - 1);
    }
    make_display_font();
    page_margins() = {};
}

void decors_options::write() const {
    // Has to stay a named local: it lives until the function returns, early return included, and
    // so spans the font keys too.
    const qor::settings_batch batch; // one write of the file for the options
    for (const switch_key& k : switch_keys)
        qor::reg_set_string("Decorations", k.key, this->*k.member ? "1" : "0");
    const font_settings& s = display_font_settings();
    // Mirrors read(), which takes height 0 as no stored font; the font keys are left untouched.
    if (s.height == 0)
        return;
    qor::reg_set_string("Font", "Height", std::to_string(s.height));
    qor::reg_set_string("Font", "Weight", std::to_string(s.weight));
    qor::reg_set_string("Font", "Italic", std::to_string(unsigned(s.italic)));
    qor::reg_set_string("Font", "Underline", std::to_string(unsigned(s.underline)));
    qor::reg_set_string("Font", "PitchAndFamily", std::to_string(unsigned(s.pitch_and_family)));
    qor::reg_set_string("Font", "FaceName", s.face);
}

// Compares the raw ints, so 1 and 2 differ although both mean on.
bool operator==(const decors_options& a, const decors_options& b) {
    for (const switch_key& k : switch_keys)
        if (a.*k.member != b.*k.member)
            return false;
    return true;
}

// The dialog is itself a decors_options and edits its own copy, so Cancel leaves the view's
// switches alone.
dlgDecors::dlgDecors(const decors_options& switches, ui::window* parent)
    : dialog(decors_resource(), parent), decors_options(switches) {}

void dlgDecors::do_data_exchange(ui::data_exchange& dx) {
    for (const switch_key& k : switch_keys)
        dx.check(k.control, this->*k.member);
}

// Tries 10, 8, 6 and so on until the axis width fits into twice the layout width over n. With
// layout 400 and axis width 100, n = 10 allows 80 and n = 8 allows 100, so the result is 8. A
// width of 500 exceeds even the 400 of n = 2 and gives 0, which turns the axes off. Testing n > 0
// first prevents a division by zero.
int division_count(int axis_width, int layout_width) {
    int n = 10;
    while (n > 0 && axis_width > layout_width * 2 / n)
        n -= 2;
    return n;
}

// Counts lo to hi inclusive and rounds down to a multiple of 4: 10 to 52 is 43 indices, so 40
// rows. A reversed range gives 0 or less, which DrawBar rejects.
int bar_rows(int lo, int hi) {
    const int n = hi - lo + 1;
    return n - n % 4;
}

void ImageView::AddDecorCommands() {
    on_command(pictra::ID_DECORATIONS, [this] { OnDecorations(); });
    on_command(pictra::ID_FONTS, [this] { OnFonts(); });
    on_command(pictra::ID_EXPORT, [this] { OnExport(); });
    on_command(pictra::ID_LOG, [this] { OnLog(); });
    for (int id : {pictra::ID_DECORATIONS, pictra::ID_FONTS, pictra::ID_EXPORT})
        cmd_target::on_update(id, [](ui::cmd_ui& ui) { ui.enable(qor::get_images().count() > 0); });
    cmd_target::on_update(pictra::ID_LOG, [this](ui::cmd_ui& ui) {
        ui.enable(true);
        ui.set_check(log_collector && log_collector->shown ? 1 : 0);
    });
}

void ImageView::OnDecorations() {
    decors_options& current = view_decorations();
    dlgDecors dlg(current, ui::main_window());
    if (dlg.do_modal() != ui::IDOK || static_cast<const decors_options&>(dlg) == current)
        return;
    ui::wait_cursor wait;
    // Copies only the decors_options part of the dialog.
    current = dlg;
    invalidate(true);
}

void ImageView::OnFonts() {
    font_settings& s = display_font_settings();
    ui::font_dialog dlg(ui::log_font{s.face, s.height, s.weight, s.italic != 0}, ui::main_window());
    if (dlg.do_modal() != ui::IDOK)
        return;
    s.face = dlg.font.face.substr(0, ui::LF_FACESIZE - 1);
    s.height = dlg.font.height;
    s.weight = dlg.font.weight;
    s.italic = dlg.font.italic ? 1 : 0;
    // Must follow the assignments above, since the font is built from these settings.
    make_display_font();
    invalidate(true);
}
