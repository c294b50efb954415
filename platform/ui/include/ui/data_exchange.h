#pragma once

#include "ui/export.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace ui {

class dialog;

// One run of a dialog's data exchange, in the order the dialog declares its fields.
// Saving, a field that fails shows the framework's message, puts the focus on its
// control and stops the run: the fields before it are written, the rest untouched.
// Numbers are shown as "%d", float with 6 and double with 15 significant digits.
// Disabled controls are exchanged like any other.
class UI_API data_exchange {
  public:
    data_exchange(dialog &d, bool save_and_validate);

    bool save_and_validate() const { return save_; }
    bool failed() const { return failed_; }
    dialog &owner() { return dlg_; }
    // The control exchanged last (the one a failing check names).
    int last_control() const { return last_id_; }

    // Edits.
    void text(int id, int &value);
    void text(int id, float &value);
    void text(int id, double &value);
    void text(int id, std::string &value);
    // Check boxes (0, 1).
    void check(int id, int &value);
    // Radio group over an explicit id list: the index of the checked button, -1 when
    // none; loading a value that matches no button leaves every button unchecked.
    void radio(std::initializer_list<int> ids, int &index);
    void radio(const std::vector<int> &ids, int &index);
    // Combo and list boxes: selection index (-1 none) or text.
    void cb_index(int id, int &index);
    void cb_string(int id, std::string &value);
    void lb_index(int id, int &index);
    void lb_string(int id, std::string &value);

    // Checks of the field exchanged last (saving only; loading, max_chars sets the
    // control's length limit).
    void min_max(int value, int lo, int hi);
    void min_max(float value, float lo, float hi);
    void min_max(double value, double lo, double hi);
    void max_chars(const std::string &value, int n);

    // Stops the run with the focus on the last control.
    void fail();

  private:
    bool skip(int id);

    dialog &dlg_;
    bool save_;
    bool failed_ = false;
    int last_id_ = 0;
};

// The framework's texts, also for dialogs that check by hand.
UI_API std::string text_enter_integer();                      // "Please enter an integer."
UI_API std::string text_enter_number();                       // "Please enter a number."
UI_API std::string text_integer_between(int lo, int hi);      // "... between 8 and 8192."
UI_API std::string text_number_between(double lo, double hi); // "... between 0 and 100."
UI_API std::string text_max_chars(int n);                     // "... no more than 20 characters."

// Number texts as the exchange shows and reads them.
UI_API std::string format_int(int v);
UI_API std::string format_float(float v);   // 6 significant digits
UI_API std::string format_double(double v); // 15 significant digits
UI_API bool parse_int(const std::string &s, int &out);
UI_API bool parse_double(const std::string &s, double &out);

} // namespace ui
