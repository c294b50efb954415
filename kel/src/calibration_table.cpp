/*
 * Loads and saves calibration tables in two text forms, one separated by blanks under an "n251"
 * signature line and one separated by commas. A loader takes the column positions and the two unit
 * names from the header, insists on the four required columns, then hands the open stream to
 * read_rows(), which fills the rows. The savers build the whole text in memory before write_text()
 * replaces the file. All numbers are read and written independently of the locale, so a file can
 * move between machines.
 */
#include "kel/calibration_table.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "api/replacement_file.h"
#include "api/units.h"

#include <charconv>
#include <fstream>

namespace qor {

namespace {

const char* const source = "kelStr";

// The column of each quantity in the header; -1 when absent.
struct columns {
    // Positions count from 0, so -1 cannot be a real column. The header "P,bar T,K Isens Lsens"
    // gives P = 0, T = 1, Isens = 2, Lsens = 3 and leaves Iref and Lref at -1. If a name is
    // repeated, the last position wins.
    int P = -1, T = -1, Isens = -1, Lsens = -1, Iref = -1, Lref = -1;
};

bool same_text(const std::string& a, const char* b) {
    size_t n = a.size();
    if (std::char_traits<char>::length(b) != n)
        return false;
    // The casts matter for bytes above 127: where char is signed they would reach tolower() as
    // negative values, which is undefined.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The prefix must be exactly two characters long; same_text() compares lengths first, so any other
// length gives false.
bool starts_with(const std::string& text, const char* prefix) {
    return text.size() >= 2 && same_text(text.substr(0, 2), prefix);
}

// A line without its end, LF or CR LF.
bool next_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) {
        line.clear();
        return false;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

std::vector<std::string> split(const std::string& line, const char* separators) {
    std::vector<std::string> fields;
    size_t pos = line.find_first_not_of(separators);
    while (pos != std::string::npos) {
        size_t end = line.find_first_of(separators, pos);
        // On the last field end is npos: substr() then stops at the end of the line, and the
        // search below returns npos and ends the loop. Runs of separators count as one, so "1,,2"
        // yields two fields.
        fields.push_back(line.substr(pos, end - pos));
        pos = line.find_first_not_of(separators, end);
    }
    return fields;
}

// The number at the start of the text, 0 when there is none (in any locale).
double leading_number(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars accepts a minus sign but no leading plus, so the plus is skipped by hand.
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    // Text after the number is ignored, so "1.5x" gives 1.5; a number out of the range of double
    // gives 0 like a missing one.
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0.0;
    return value;
}

// "%g" in the C locale.
std::string g(double value) {
    char buf[64];
    // Six significant digits are kept, so saving rounds: 1234567 becomes "1.23457e+06" and loads
    // again as 1234570. The longest such text is far shorter than the buffer.
    auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6).ptr;
    return std::string(buf, end);
}

// An unknown name is ignored, but its field still counts in the row width, so the columns after it
// keep their positions.
void name_column(columns& c, const std::string& field, int i) {
    if (same_text(field, "Isens"))
        c.Isens = i;
    else if (same_text(field, "Lsens"))
        c.Lsens = i;
    else if (same_text(field, "Iref"))
        c.Iref = i;
    else if (same_text(field, "Lref"))
        c.Lref = i;
}

bool complete(const columns& c) { return c.P >= 0 && c.T >= 0 && c.Isens >= 0 && c.Lsens >= 0; }

// The rows after the header, until the end of the file or an empty line. A line
// of separators only adds nothing; a short line takes the fields it lacks from
// the line before.
void read_rows(std::istream& in, const std::string& path, int line_number, size_t field_count,
               const columns& c, const char* separators, qor_calibration& table) {
    // Both reference columns are needed for a two-camera table; with just one of them present,
    // that one is ignored.
    table.single = c.Iref < 0 || c.Lref < 0;
    table.rows.clear();
    // Lives across the rows so that a short line can inherit. With four columns, "100 20 a 1"
    // followed by "200" gives a second row of 200, 20, a, 1. Before any full line the slots are
    // empty and read as 0.
    std::vector<std::string> slots(field_count);
    std::string line;
    while (next_line(in, line)) {
        // The caller passes the number of header lines already read, 2 or 1, so that the warning
        // names the line as an editor counts it.
        ++line_number;
        if (line.empty())
            break;
        std::vector<std::string> fields = split(line, separators);
        if (fields.empty())
            continue;
        if (fields.size() < field_count)
            get_log()
                .set_level(2)
                .write(path)
                .write(": line ")
                .write(line_number)
                .write(" has ")
                .write(int(fields.size()))
                .write(" of ")
                .write(int(field_count))
                .write(" fields; the others are taken from the line before");
        // Surplus fields are dropped. Moving is fine here as fields is rebuilt for the next line,
        // while slots must keep its texts and is copied into the row.
        for (size_t k = 0; k < fields.size() && k < field_count; ++k)
            slots[k] = std::move(fields[k]);
        if (table.single)
            table.rows.emplace_back(leading_number(slots[c.P]), leading_number(slots[c.T]),
                                    slots[c.Isens], leading_number(slots[c.Lsens]), "", 0.0);
        else
            table.rows.emplace_back(leading_number(slots[c.P]), leading_number(slots[c.T]),
                                    slots[c.Isens], leading_number(slots[c.Lsens]),
                                    slots[c.Iref], leading_number(slots[c.Lref]));
    }
}

// A failed write leaves the previous table whole.
void write_text(const std::string& path, const std::string& text, int line) {
    if (!replace_file_contents(path, text))
        raise<FileError>(source, line, "Error opening file for writing!");
}

} // namespace

qor_cal_entry::qor_cal_entry(double P_, double T_, const std::string& Isens_, double Lsens_,
                             const std::string& Iref_, double Lref_)
    : Iref(Iref_), Isens(Isens_), P(P_), T(T_), Lref(Lref_), Lsens(Lsens_) {}

void qor_calibration::save_file(const std::string& path) const {
    // With the units bar and K the second line begins "P,bar T,K". Unit names and the Isens and
    // Iref texts must contain no blanks, because load_file() splits at them.
    std::string text = "n251\nP," + p_unit + " T," + t_unit + " Isens Lsens";
    text += single ? "\n" : " Iref Lref\n";
    for (const auto& r : rows) {
        text += g(r.P) + " " + g(r.T) + " " + r.Isens + " " + g(r.Lsens);
        text += single ? "\n" : " " + r.Iref + " " + g(r.Lref) + "\n";
    }
    write_text(path, text, 878);
}

void qor_calibration::save_csv_file(const std::string& path) const {
    std::string text = "P[" + p_unit + "],T[" + t_unit + "],Isens,Lsens";
    text += single ? "\n" : ",Iref,Lref\n";
    for (const auto& r : rows) {
        text += g(r.P) + "," + g(r.T) + "," + r.Isens + "," + g(r.Lsens);
        text += single ? "\n" : "," + r.Iref + "," + g(r.Lref) + "\n";
    }
    write_text(path, text, 860);
}

void qor_calibration::load_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        raise<FileError>(source, 729, "Error opening file for reading!");
    std::string line;
    if (!next_line(in, line) || !same_text(line, "n251"))
        raise<FileError>(source, 734, "Wrong calibration file format, no signature!");
    // The result needs no check: at the end of the file the line comes back empty, no column is
    // found and the test below raises the error.
    next_line(in, line);
    std::vector<std::string> fields = split(line, " \t");
    columns c;
    for (int i = 0; i < int(fields.size()); ++i) {
        const std::string& f = fields[i];
        if (starts_with(f, "P,")) {
            c.P = i;
            p_unit = f.substr(2);
        } else if (starts_with(f, "T,")) {
            c.T = i;
            t_unit = f.substr(2);
        } else {
            name_column(c, f, i);
        }
    }
    if (!complete(c))
        raise<FileError>(source, 762, "Wrong calibration file format, check field definitions!");
    read_rows(in, path, 2, fields.size(), c, " \t", *this);
}

void qor_calibration::load_csv_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        raise<FileError>(source, 796, "Error opening file for reading!");
    std::string line;
    next_line(in, line);
    std::vector<std::string> fields = split(line, " ,");
    columns c;
    for (int i = 0; i < int(fields.size()); ++i) {
        const std::string& f = fields[i];
        // A bare "P[" or "T[" names no unit: it counts as no column.
        if (starts_with(f, "P[") && f.size() > 2) {
            c.P = i;
            // Drops "P[" and the last character: "P[bar]" has 6 characters, so 3 are taken from
            // position 2, giving "bar".
            p_unit = f.substr(2, f.size() - 3);
        } else if (starts_with(f, "T[") && f.size() > 2) {
            c.T = i;
            t_unit = f.substr(2, f.size() - 3);
        } else {
            name_column(c, f, i);
        }
    }
    if (!complete(c))
        raise<FileError>(source, 826, "Wrong calibration file format, check field definitions!");
    read_rows(in, path, 1, fields.size(), c, " \t,", *this);
}

void qor_calibration::adjust_units(const std::string& pressure_unit,
                                   const std::string& temperature_unit) {
    // The old unit names must stay in place until the loop is done, as each row is converted from
    // them.
    for (auto& r : rows) {
        r.T = convert_temperature(r.T, t_unit, temperature_unit);
        r.P = convert_pressure(r.P, p_unit, pressure_unit);
    }
    t_unit = temperature_unit;
    p_unit = pressure_unit;
}

} // namespace qor
