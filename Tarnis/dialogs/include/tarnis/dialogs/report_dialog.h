#pragma once

// The shape the plug-in's reports share: a fixed-pitch list of lines, OK, and
// optionally a button that saves the same report to a text file. A report
// class writes its lines once, in report(); the target says whether they go to
// the list or to the file, and the few lines whose file text differs carry
// both texts (line_format).
#include "ui/dialog.h"

#include <string>
#include <vector>

namespace tarnis {

enum class report_target { list, file };

// A line's printf format as the list shows it, and as the file has it where
// the two differ.
struct line_format {
    const char *list;
    const char *file = nullptr; // null: as in the list
};

// The lines of one report for one target, formatted in the C locale whatever
// the program's locale is.
class report_lines {
  public:
    explicit report_lines(report_target target) : target_(target) {}

    report_target target() const { return target_; }
    // A line made with the format.
    void add(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // The format of a line for this target.
    const char *format_of(line_format f) const {
        return target_ == report_target::file && f.file ? f.file : f.list;
    }
    // The line holding a single blank that separates groups.
    void separator() { lines_.emplace_back(" "); }

    const std::vector<std::string> &lines() const { return lines_; }

  private:
    report_target target_;
    std::vector<std::string> lines_;
};

// What makes one report's dialog: its template number, caption and font size,
// its list box, and its save button with the file dialog's proposed name and
// filter (none when save.button is 0).
struct report_form {
    int id = 0;
    const char *caption = "";
    int font_size = 8;
    int list_id = 0;
    struct save_button {
        int button = 0;
        const char *text = "";
        const char *proposed_name = "";
        const char *filter = "";
    } save{};
};

// The list box (unsorted, fixed-pitch font), OK, then the save button when
// there is one, in a "Courier New" dialog.
ui::dialog_template report_template(const report_form &form);

class report_dialog : public ui::dialog {
  public:
    // Every line of the report for the target.
    std::vector<std::string> lines(report_target target) const;

    // Adds the report's lines to the list, in order, at its end.
    bool on_init_dialog() override;
    // Asks for a file, writes the report's file lines there with LF ends, then
    // closes the report as OK does. False when the file dialog was cancelled or
    // the file could not be written (a message names it and says why; the old
    // file stays as it was and the report stays open).
    bool save_report();

    const report_form &form() const { return form_; }

  protected:
    report_dialog(const report_form &form, ui::window *parent);

    // The report's one formatter: every line in order, for out.target().
    virtual void report(report_lines &out) const = 0;

  private:
    report_form form_;
};

} // namespace tarnis
