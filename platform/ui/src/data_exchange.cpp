/*
 * Moves values between dialog controls and variables, in the direction given by save_, and checks
 * them when saving. Each exchange call notes its control in last_id_, and min_max and max_chars
 * refer to that control, so they must directly follow the exchange they check. The first failure
 * shows a message, puts the focus on that control and sets failed_, after which the remaining
 * calls do nothing. Variables exchanged before the failure keep their new values.
 */
#include "ui/data_exchange.h"
#include "ui/common_dialogs.h"
#include "ui/dialog.h"

#include "api/log.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ui {

std::string text_enter_integer() {
    return "Please enter an integer.";
}
std::string text_enter_number() {
    return "Please enter a number.";
}

std::string text_integer_between(int lo, int hi) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Please enter an integer between %d and %d.", lo, hi);
    return buf;
}

std::string text_number_between(double lo, double hi) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Please enter a number between %g and %g.", lo, hi);
    return buf;
}

std::string text_max_chars(int n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Please enter no more than %d characters.", n);
    return buf;
}

std::string format_int(int v) {
    return std::to_string(v);
}

// FLT_DIG is 6 digits, so 0.1f shows as "0.1" and not with the digits of its nearest binary value.
std::string format_float(float v) {
    char buf[64];
    // + 0.0 makes a -0 into 0: no edit box shows "-0".
    std::snprintf(buf, sizeof buf, "%.*g", FLT_DIG, double(v) + 0.0);
    return buf;
}

// DBL_DIG is 15 digits, so 0.1 + 0.2 shows as "0.3". Adding 0.0 removes the sign of a negative
// zero here too.
std::string format_double(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", DBL_DIG, v + 0.0);
    return buf;
}

namespace {
bool only_blanks(const char *p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '\0';
}
} // namespace

// Accepts "12 " but refuses "", "12x" and values outside 32 bits; out is written only on success.
bool parse_int(const std::string &s, int &out) {
    const char *p = s.c_str();
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX || !only_blanks(end))
        return false;
    out = int(v);
    return true;
}

bool parse_double(const std::string &s, double &out) {
    const char *p = s.c_str();
    char *end = nullptr;
    // Too large a number comes back as infinity, and "inf" and "nan" parse as well; the isfinite
    // test refuses them all.
    double v = std::strtod(p, &end);
    if (end == p || !std::isfinite(v) || !only_blanks(end))
        return false;
    out = v;
    return true;
}

data_exchange::data_exchange(dialog &d, bool save_and_validate)
    : dlg_(d), save_(save_and_validate) {}

// True tells the caller to do nothing. A missing control is logged but is no failure, so the
// exchange goes on with the next one.
bool data_exchange::skip(int id) {
    if (failed_)
        return true;
    last_id_ = id;
    if (!dlg_.item(id)) {
        get_log().set_level(2).write("Data exchange with a missing control ").write(id);
        return true;
    }
    return false;
}

// Only the first failure moves the focus; 0 means that no control has been exchanged yet.
void data_exchange::fail() {
    if (failed_)
        return;
    failed_ = true;
    if (last_id_ != 0)
        dlg_.set_focus_item(last_id_);
}

namespace {
void complain(data_exchange &dx, const std::string &text) {
    message_box(text, MB_OK | MB_ICONEXCLAMATION);
    dx.fail();
}
} // namespace

void data_exchange::text(int id, int &value) {
    if (skip(id))
        return;
    control &c = *dlg_.item(id);
    if (!save_) {
        c.set_text(format_int(value));
        return;
    }
    // Parsed into a local, so a bad entry leaves the caller's variable unchanged.
    int v = 0;
    if (!parse_int(c.text(), v))
        return complain(*this, text_enter_integer());
    value = v;
}

void data_exchange::text(int id, float &value) {
    if (skip(id))
        return;
    control &c = *dlg_.item(id);
    if (!save_) {
        c.set_text(format_float(value));
        return;
    }
    double v = 0;
    // The range is tested while still a double, because converting a value beyond FLT_MAX to float
    // is undefined.
    if (!parse_double(c.text(), v) || std::fabs(v) > FLT_MAX)
        return complain(*this, text_enter_number());
    value = float(v);
}

void data_exchange::text(int id, double &value) {
    if (skip(id))
        return;
    control &c = *dlg_.item(id);
    if (!save_) {
        c.set_text(format_double(value));
        return;
    }
    double v = 0;
    if (!parse_double(c.text(), v))
        return complain(*this, text_enter_number());
    value = v;
}

void data_exchange::text(int id, std::string &value) {
    if (skip(id))
        return;
    control &c = *dlg_.item(id);
    if (save_)
        value = c.text();
    else
        c.set_text(value);
}

void data_exchange::check(int id, int &value) {
    if (skip(id))
        return;
    control &c = *dlg_.item(id);
    if (save_)
        value = c.check();
    else
        c.set_check(value);
}

void data_exchange::radio(std::initializer_list<int> ids, int &index) {
    radio(std::vector<int>(ids), index);
}

// Saving gives the position of the first checked button, or -1 if none is. Loading checks the
// button at index and clears the others, so -1 clears them all. Missing buttons are passed over.
void data_exchange::radio(const std::vector<int> &ids, int &index) {
    if (failed_ || ids.empty())
        return;
    // A later complaint puts the focus on the first button of the group.
    last_id_ = ids.front();
    if (save_) {
        int found = -1;
        for (size_t i = 0; i < ids.size(); ++i)
            if (const control *c = dlg_.item(ids[i]); c && c->check()) {
                found = int(i);
                break;
            }
        index = found;
        return;
    }
    for (size_t i = 0; i < ids.size(); ++i)
        if (control *c = dlg_.item(ids[i]))
            c->set_check(int(i) == index ? 1 : 0);
}

// When loading, -1 clears the selection and an index past the end leaves it as it was, both by
// set_cur_sel.
void data_exchange::cb_index(int id, int &index) {
    if (skip(id))
        return;
    control &c = *dlg_.item(id);
    if (save_)
        index = c.cur_sel();
    else
        c.set_cur_sel(index);
}

void data_exchange::cb_string(int id, std::string &value) {
    if (skip(id))
        return;
    control &c = *dlg_.item(id);
    if (save_) {
        value = c.text();
        return;
    }
    // select_string matches a prefix without regard to case, so "re" selects "Red". Only a box
    // with the drop_down style can take a text that no item begins with.
    if (c.select_string(-1, value) == LB_ERR && c.has_style(style::drop_down))
        c.set_text(value);
}

void data_exchange::lb_index(int id, int &index) {
    cb_index(id, index);
}

// With nothing selected, saving yields an empty string.
void data_exchange::lb_string(int id, std::string &value) {
    if (skip(id))
        return;
    control &c = *dlg_.item(id);
    if (save_)
        value = c.item_text(c.cur_sel());
    else
        c.select_string(-1, value);
}

// Both bounds are allowed values. Nothing is checked while loading.
void data_exchange::min_max(int value, int lo, int hi) {
    if (failed_ || !save_)
        return;
    if (value < lo || value > hi)
        complain(*this, text_integer_between(lo, hi));
}

void data_exchange::min_max(float value, float lo, float hi) {
    if (failed_ || !save_)
        return;
    if (value < lo || value > hi)
        complain(*this, text_number_between(lo, hi));
}

void data_exchange::min_max(double value, double lo, double hi) {
    if (failed_ || !save_)
        return;
    if (value < lo || value > hi)
        complain(*this, text_number_between(lo, hi));
}

// Loading sets the limit on the control exchanged last; saving checks the value itself. Length is
// counted in bytes, so a UTF-8 letter of two bytes counts twice.
void data_exchange::max_chars(const std::string &value, int n) {
    if (failed_)
        return;
    if (!save_) {
        if (control *c = dlg_.item(last_id_))
            c->limit_text(n);
        return;
    }
    if (int(value.size()) > n)
        complain(*this, text_max_chars(n));
}

} // namespace ui
