// The reader's frame: the file, the header text ahead of each zone's data, the
// search for the next zone, and the messages of its errors.
#include "api_convert/tecplot_reader.h"
#include "api_convert/number_scan.h"
#include "api_convert/whole_file.h"
#include "tecplot_text.h"

#include "api/generic_error.h"

#include <algorithm>

zTecplotReader::zTecplotReader() {
    reset();
}

void zTecplotReader::reset() {
    file_ = std::string();
    pos_ = 0;
    header_text.clear();
    header_text.reserve(2000);
    header_start = 0;
    header_parsed = false;
    dataset_title = "Untitled";
    variables.clear();
    reset_zone();
    zone_count = 0;
}

void zTecplotReader::reset_zone() {
    zone_title = "zone";
    zone_type = 0;
    i_size = j_size = k_size = 1;
    node_count = element_count = 0;
    point_packing = false;
    active_variables.resize(variables.size());
    for (std::size_t k = 0; k < active_variables.size(); ++k)
        active_variables[k] = int(k);
}

void zTecplotReader::read(const std::string& path, master_t& master) {
    reset();
    master_ = &master;
    if (!read_whole_file(path, file_))
        qor::raise<qor::FileError>("zTecplotReader", 106);
    do {
        read_header_text();
        parse_header_text();
    } while (seek_next_zone());
    file_ = std::string();
    pos_ = 0;
}

void zTecplotReader::skip_line() {
    const std::size_t eol = file_.find('\n', pos_);
    pos_ = eol == std::string::npos ? file_.size() : eol + 1;
}

// Takes the text up to the data: white space runs shortened to their first
// character, comments turned into line ends, quoted and bracketed texts whole.
void zTecplotReader::read_header_text() {
    header_text.clear();
    bool separator = true, text = false;
    while (pos_ < file_.size()) {
        const char c = file_[pos_++];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!separator) {
                header_text += c;
                separator = true;
            }
        } else if (c == '#') {
            skip_line();
            header_text += '\n';
            separator = true;
        } else if (c == '"' || c == '[') {
            const char close = c == '"' ? '"' : ']';
            std::size_t stop = file_.find(close, pos_);
            if (stop == std::string::npos)
                stop = file_.size();
            header_text += c;
            header_text.append(file_, pos_, stop - pos_);
            header_text += close;
            pos_ = std::min(stop + 1, file_.size());
            if (c == '"')
                separator = false;
        } else if (tecplot_text::starts_number(c)) {
            --pos_;
            if (!text) {
                take_leading_numbers();
                text = true;
            } else if (tecplot_text::ends_with_equals(header_text)) {
                // A number right after '=' is the keyword's value, also when
                // the data follow it at once.
                while (pos_ < file_.size() && !tecplot_text::ends_token(file_[pos_]))
                    header_text += file_[pos_++];
                separator = false;
            } else if (data_begins_here()) {
                return;
            } else {
                separator = true;
            }
        } else {
            header_text += c;
            separator = false;
            if (!text) {
                text = true;
                header_start = pos_;
            }
        }
    }
}

// Numbers ahead of any header text are read and dropped up to the first read
// that fails, where the header begins.
void zTecplotReader::take_leading_numbers() {
    for (;;) {
        const char* p = at();
        double value;
        if (!scan_double(p, end(), value))
            break;
        pos_ = std::size_t(p - data());
    }
    header_start = pos_;
}

// Three numbers in a row begin the data, which then starts where they do. Else
// the tokens read go to the header text.
bool zTecplotReader::data_begins_here() {
    const std::size_t start = pos_;
    std::string run;
    for (int k = 0; k < 3; ++k) {
        while (pos_ < file_.size() && is_stream_space(file_[pos_]))
            ++pos_;
        const std::size_t first = pos_;
        while (pos_ < file_.size() && !tecplot_text::ends_token(file_[pos_]))
            ++pos_;
        const std::size_t last = pos_;
        run.append(file_, first, last - first);
        if (pos_ < file_.size()) {
            const char ending = file_[pos_++];
            if (ending == '#')
                skip_line();
            run += ending == '#' ? '\n' : ending;
        }
        const char* p = data() + first;
        double value;
        if (first == last || !scan_double(p, data() + last, value)) {
            header_text += run;
            return false;
        }
    }
    pos_ = start;
    return true;
}

// Skips to the next token "ZONE", in any case, that stands alone.
bool zTecplotReader::seek_next_zone() {
    for (;;) {
        const std::size_t z = file_.find_first_of("Zz", pos_);
        if (z == std::string::npos) {
            pos_ = file_.size();
            return false;
        }
        std::size_t t = z;
        while (t < file_.size() && !is_stream_space(file_[t]))
            ++t;
        if (t - z == 4 && tecplot_text::upper(file_.substr(z, 4)) == "ZONE") {
            pos_ = z;
            return true;
        }
        pos_ = t;
    }
}

std::string zTecplotReader::header_error_text(const std::string& keyword) const {
    std::string text = "at the header of the zone\nZone No: " + std::to_string(zone_count) +
                       "\nZone Title: " + zone_title;
    if (!keyword.empty())
        text += "\nKeyword: " + keyword;
    return text;
}

// The line of the failure counted from the line where the current header began.
std::string zTecplotReader::data_error_text() const {
    const std::size_t from = std::min(header_start, pos_);
    const long line = 1 + std::count(file_.begin() + long(from), file_.begin() + long(pos_), '\n');
    return "invalid data\nZone No: " + std::to_string(zone_count) + "\nZone Title: " + zone_title +
           "\nLine Shift: " + std::to_string(line) + "\n";
}
