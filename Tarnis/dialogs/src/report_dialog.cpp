// The report dialogs' shared shape: lines in a fixed-pitch list, saved on
// demand through a replacement file.
#include "tarnis/dialogs/report_dialog.h"

#include "api/replacement_file.h"
#include "daxo/messages.h"
#include "ui/common_dialogs.h"
#include "ui/dialog_template.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace tarnis {

namespace {

// The lines are wide: about 95 characters of the fixed-pitch font.
constexpr int list_width = 760;
constexpr int list_height = 400;

// vsnprintf in the C locale, so that a program locale with a decimal comma
// never reaches the report.
std::string format_c(const char *format, va_list args) {
    // Created on the first call and kept for all later ones, so formatting a line does not
    // allocate a locale each time.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // uselocale() changes the calling thread's locale only. The previous one must be put back
    // before returning, or the rest of the thread would go on in the C locale.
    const locale_t previous = uselocale(c_locale);
    char small[160];
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs a copy taken beforehand.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    // n leaves out the terminating null, so up to 159 characters fit the buffer. At 160 the text
    // was cut short and is formatted again into a string of the full length. A negative n, a
    // formatting error, gives an empty line.
    if (n > 0 && std::size_t(n) < sizeof small) {
        out.assign(small, std::size_t(n));
    } else if (n > 0) {
        out.resize(std::size_t(n));
        // The extra byte is the string's own terminator, where vsnprintf writes its null.
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    uselocale(previous);
    return out;
}

} // namespace

void report_lines::add(const char *format, ...) {
    va_list args;
    va_start(args, format);
    lines_.push_back(format_c(format, args));
    va_end(args);
}

// A save button id of 0 means a report without saving: the button is left out here, and the
// constructor then connects no handler.
ui::dialog_template report_template(const report_form &form) {
    ui::control_template list = ui::list_box(form.list_id, "", 0, ui::style::fixed_font);
    list.width = list_width;
    list.height = list_height;
    std::vector<ui::control_template> controls{list, ui::ok_button()};
    if (form.save.button != 0)
        controls.push_back(
            ui::button(form.save.button, form.save.text, 0, ui::style::in_button_row));
    return {form.id, form.caption, "Courier New", form.font_size, std::move(controls)};
}

report_dialog::report_dialog(const report_form &form, ui::window *parent)
    : dialog(report_template(form), parent), form_(form) {
    if (form_.save.button != 0)
        on(ui::event::clicked, form_.save.button, [this] { save_report(); });
}

std::vector<std::string> report_dialog::lines(report_target target) const {
    // The report is produced afresh on each call, and it is told the target so that the list and
    // the file may differ.
    report_lines out(target);
    report(out);
    return out.lines();
}

bool report_dialog::on_init_dialog() {
    dialog::on_init_dialog();
    if (ui::control *list = item(form_.list_id))
        for (const std::string &line : lines(report_target::list))
            list->add_string(line);
    return true;
}

bool report_dialog::save_report() {
    ui::file_dialog ask(false, "*.txt", form_.save.proposed_name,
                        ui::OFN_OVERWRITEPROMPT | ui::OFN_HIDEREADONLY, form_.save.filter, this);
    // Cancelling the file dialog leaves the report open.
    if (ask.do_modal() != ui::IDOK)
        return false;
    std::string text;
    for (const std::string &line : lines(report_target::file))
        text.append(line).push_back('\n');
    const std::string path = ask.path_name();
    if (!replace_file_contents(path, text)) {
        // Copied at once, because building the message or showing it could change errno before
        // strerror() reads it.
        const int why = errno;
        qor::message("Cannot write " + path + "\n" + std::strerror(why), false);
        return false;
    }
    // Reached only after a successful write: saving then ends the report as OK does, while a
    // failed write keeps it open for another try.
    on_ok();
    return true;
}

} // namespace tarnis
