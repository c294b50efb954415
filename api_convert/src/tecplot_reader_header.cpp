// The header text taken apart: the file header's keywords, then each zone's.
#include "api_convert/tecplot_reader.h"
#include "tecplot_text.h"

#include "api/generic_error.h"

#include <algorithm>
#include <climits>

using tecplot_text::search_from;
using tecplot_text::upper;

namespace {

constexpr const char* source = "zTecplotReader";

// Group 1 is the whole word. The word boundaries leave out letters that touch a digit, so "I1"
// yields no keyword I.
const boost::regex& word_pattern() {
    static const boost::regex re = tecplot_text::pattern("(\\<[[:alpha:]]+\\>)");
    return re;
}

// The values that follow a keyword.
enum value_kind { digits, letters, quoted, list, variables_list, title };

// The array is indexed by value_kind, so the patterns must stay in the order of the enum. Group 1
// is the value, except that the repeated group of variables_list keeps just the last name, so
// callers need group 0 there. quoted wants at least one character, title accepts none. A sign does
// not match: "N=-5" has no value.
const boost::regex& value_pattern(value_kind kind) {
    // Quoted texts hold no quote, CR or LF (the characters stand in the
    // brackets as they are).
    static const boost::regex patterns[] = {
        tecplot_text::pattern("[[:space:]]*=[[:space:]]*(\\<[[:digit:]]+\\>)"),
        tecplot_text::pattern("[[:space:]]*=[[:space:]]*(\\<[[:alpha:]]+\\>)"),
        tecplot_text::pattern("[[:space:]]*=[[:space:]]*\"([^\"\r\n]+)\""),
        tecplot_text::pattern(
            "[[:space:]]*=[[:space:]]*\\[[[:space:]]*([[:space:][:digit:],-]+)\\]"),
        tecplot_text::pattern("[[:space:]]*=[[:space:]]*(\"[^\"\r\n]+\",?[[:space:]]*)+"),
        tecplot_text::pattern("[[:space:]]*=[[:space:]]*\"([^\"\r\n]*)\""),
    };
    return patterns[kind];
}

const boost::regex& quoted_name() {
    static const boost::regex re = tecplot_text::pattern("\"([^\"\\n\\r]+)\"", boost::regex::perl);
    return re;
}

// One number with the spaces and commas after it, so that a match ends at the next digit, at a
// hyphen or at the end of the list.
const boost::regex& list_number() {
    static const boost::regex re =
        tecplot_text::pattern("([[:digit:]]+)[[:space:],]*", boost::regex::perl);
    return re;
}

// The zone types by the names ZONETYPE and ET take; -1 for another name.
int zone_type_of(const std::string& name) {
    // The row is the zone's type number: "FETRIANGLE" and "TRIANGLE" both give 2. read_zone_data
    // branches on it and the corners table in check_zone_size is indexed by it, so rows cannot be
    // moved here alone.
    static const char* const names[][2] = {
        {"ORDERED", "ORDERED"},           {"FELINESEG", "LINESEG"},
        {"FETRIANGLE", "TRIANGLE"},       {"FEQUADRILATERAL", "QUADRILATERAL"},
        {"FETETRAHEDRON", "TETRAHEDRON"}, {"FEBRICK", "BRICK"}};
    for (int t = 0; t < 6; ++t)
        if (name == names[t][0] || name == names[t][1])
            return t;
    return -1;
}

// The first place at or after `from` where the keyword as written is followed
// by a value of the kind; m holds the value's match. False when there is none.
bool keyword_value(const std::string& text, const std::string& keyword, std::size_t from,
                   value_kind kind, boost::smatch& m) {
    // The find also hits the keyword inside longer words; the anchored search then demands '=' and
    // a value right behind it. In "N, N=5" the first N fails on the comma and the second gives 5.
    // m holds iterators into text, which must outlive it unchanged.
    const boost::regex& re = value_pattern(kind);
    for (std::size_t k = text.find(keyword, from); k != std::string::npos;
         k = text.find(keyword, k + 1))
        if (search_from(text, k + keyword.size(), re, m, true))
            return true;
    return false;
}

std::size_t match_end(const std::string& text, const boost::smatch& m) {
    return std::size_t(m[0].second - text.cbegin());
}

std::size_t match_start(const std::string& text, const boost::smatch& m, int group) {
    return std::size_t(m[group].first - text.cbegin());
}

[[noreturn]] void header_error(const zTecplotReader& reader, const std::string& keyword, int line) {
    qor::raise<qor::ParseError>(source, line, qor::keep_text(reader.header_error_text(keyword)));
}

// A count of the zone header: digits, at most the largest int.
int count_value(const zTecplotReader& reader, const std::string& written, std::size_t& pos,
                int line) {
    // pos goes in at the keyword and comes out behind the digits. The 64-bit number is compared
    // with INT_MAX before the cast, so the cast loses nothing. Zero passes here; for an ordered
    // zone check_zone_size turns it down.
    const std::string& text = reader.header_text;
    boost::smatch value;
    if (!keyword_value(text, written, pos, digits, value))
        header_error(reader, written, line);
    std::int64_t number = 0;
    const std::string number_text = value[1].str();
    if (!digits_value(number_text.data(), number_text.data() + number_text.size(), number) ||
        number > INT_MAX)
        header_error(reader, written, line);
    pos = match_end(text, value);
    return int(number);
}

} // namespace

// Hands the text over at a keyword: parse_file_header gets the position of the word itself,
// because it reads the word again, parse_zone_header the position behind ZONE. The latter returns
// the end of the text, so one header text yields at most one zone.
void zTecplotReader::parse_header_text() {
    std::size_t pos = 0;
    boost::smatch m;
    while (pos < header_text.size() && search_from(header_text, pos, word_pattern(), m)) {
        const std::size_t start = match_start(header_text, m, 1);
        const std::size_t stop = match_end(header_text, m);
        const std::string word = upper(m[1].str());
        if (word == "VARIABLES" || word == "TITLE" || word == "FILETYPE") {
            if (!header_parsed) {
                header_parsed = true;
                pos = std::max(parse_file_header(start), stop);
            } else {
                pos = stop;
            }
        } else if (word == "ZONE") {
            pos = parse_zone_header(stop);
        } else {
            pos = stop;
        }
    }
    header_text.clear();
}

// Takes keywords until a word it does not know and returns that word's start, so that
// parse_header_text meets it again, ZONE for instance.
std::size_t zTecplotReader::parse_file_header(std::size_t from) {
    std::size_t pos = from;
    boost::smatch m;
    while (search_from(header_text, pos, word_pattern(), m)) {
        const std::string written = m[1].str();
        const std::size_t start = match_start(header_text, m, 1);
        const std::string word = upper(written);
        if (word == "VARIABLES") {
            boost::smatch value;
            if (!keyword_value(header_text, written, start, variables_list, value))
                header_error(*this, written, 330);
            // Goes through group 0, the whole list. The names are kept in the order written, which
            // prepare_targets takes as the order of the values in the data.
            const auto first = value[0].first, last = value[0].second;
            for (boost::sregex_iterator it(first, last, quoted_name()), none; it != none; ++it)
                variables.push_back((*it)[1].str());
            pos = match_end(header_text, value);
            check_coordinates();
        } else if (word == "TITLE") {
            boost::smatch value;
            if (!keyword_value(header_text, written, start, title, value))
                header_error(*this, written, 346);
            dataset_title = value[1].str();
            pos = match_end(header_text, value);
        } else if (word == "FILETYPE") {
            // The word after FILETYPE is stepped over as its value. Left in place, FULL in
            // "FILETYPE = FULL" would count as unknown and end the file header early.
            pos = match_end(header_text, m);
            if (search_from(header_text, pos, word_pattern(), m))
                pos = match_end(header_text, m);
        } else {
            return start;
        }
    }
    return header_text.size();
}

// A name counts only if it is the bare letter in either case; "X [m]" does not. With "x" and "p"
// alone the error names 'y' and 'z'.
void zTecplotReader::check_coordinates() {
    bool found[3] = {false, false, false};
    for (const std::string& name : variables) {
        const std::string u = upper(name);
        for (int c = 0; c < 3; ++c)
            found[c] = found[c] || u == std::string(1, char('X' + c));
    }
    if (found[0] && found[1] && found[2])
        return;
    std::string text = "missing coordinate(s): ";
    for (int c = 0; c < 3; ++c)
        if (!found[c])
            text += std::string(" '") + char('x' + c) + "'";
    qor::raise<qor::ParseError>(source, 92, qor::keep_text(text));
}

// The keywords need no fixed order, because the counts are judged together after the last one.
// Unknown words are stepped over here instead of ending the loop.
std::size_t zTecplotReader::parse_zone_header(std::size_t from) {
    reset_zone();
    std::size_t pos = from;
    boost::smatch m;
    while (pos < header_text.size() && search_from(header_text, pos, word_pattern(), m)) {
        const std::string written = m[1].str();
        const std::size_t start = match_start(header_text, m, 1);
        const std::string word = upper(written);
        boost::smatch value;
        if (word == "T") {
            if (!keyword_value(header_text, written, start, quoted, value))
                header_error(*this, written, 384);
            zone_title = value[1].str();
            // Behind the closing quote, so that words of the title are not taken for keywords:
            // T="Part N" sets no node count.
            pos = match_end(header_text, value);
        } else if (word == "ZONETYPE" || word == "ET") {
            if (!keyword_value(header_text, written, start, letters, value))
                header_error(*this, written, 404);
            zone_type = zone_type_of(upper(value[1].str()));
            if (zone_type < 0)
                header_error(*this, written, 402);
            pos = match_end(header_text, value);
        } else if (word == "I" || word == "J" || word == "K") {
            // count_value searches from pos, so it has to stand at this word first; on return pos
            // is behind the digits.
            pos = start;
            (word == "I"   ? i_size
             : word == "J" ? j_size
                           : k_size) = count_value(*this, written, pos, 417);
        } else if (word == "NODES" || word == "N") {
            pos = start;
            node_count = count_value(*this, written, pos, 430);
        } else if (word == "ELEMENTS" || word == "E") {
            pos = start;
            element_count = count_value(*this, written, pos, 441);
        } else if (word == "DATAPACKING" || word == "F") {
            if (!keyword_value(header_text, written, start, letters, value))
                header_error(*this, written, 457);
            const std::string packing = upper(value[1].str());
            if (packing == "BLOCK" || packing == "FEBLOCK")
                point_packing = false;
            else if (packing == "POINT" || packing == "FEPOINT")
                point_packing = true;
            else
                header_error(*this, written + " " + packing, 455);
            pos = match_end(header_text, value);
        } else if (word == "VARLOCATION") {
            // Values given per cell have no place among a grid's node values:
            // the file is refused whole rather than read with columns shifted.
            const std::size_t close = header_text.find(')', start);
            const std::size_t stop = close == std::string::npos ? header_text.size() : close + 1;
            if (upper(header_text.substr(start, stop - start)).find("CELLCENTERED") !=
                std::string::npos)
                header_error(*this, written + " CELLCENTERED (values per cell are not read)", 520);
            pos = stop;
        } else if (word == "PASSIVEVARLIST") {
            if (!keyword_value(header_text, written, start, list, value))
                header_error(*this, written, 506);
            mark_passive(written, value[1].str());
            pos = match_end(header_text, value);
        } else {
            pos = match_end(header_text, m);
        }
    }
    // Must come before read_zone_data, which sizes nodes, fields and elements by these counts and
    // multiplies I, J and K as plain ints.
    check_zone_size();
    read_zone_data();
    return header_text.size();
}

// Positions counted from 1, single ("1, 3") or as ranges ("3-5"); the variables
// they name are passive.
void zTecplotReader::mark_passive(const std::string& keyword, const std::string& text) {
    // With six variables, "1, 3-5" marks index 0, then 2, then 3 and 4 as a range; indexes 1 and 5
    // stay active. previous holds the start of a range, which is already marked when the hyphen is
    // seen.
    const int count = int(variables.size());
    std::vector<bool> passive(variables.size(), false);
    int previous = count;
    bool range = false;
    std::size_t pos = 0;
    boost::smatch m;
    while (pos < text.size()) {
        if (!search_from(text, pos, list_number(), m))
            header_error(*this, keyword, 495);
        const std::string digits_text = m[1].str();
        std::int64_t number = 0;
        if (!digits_value(digits_text.data(), digits_text.data() + digits_text.size(), number))
            number = std::int64_t(count) + 1; // beyond any position
        const std::int64_t p = number - 1;
        // Position 0 gives -1 here; it is refused like one past the last variable, before either
        // can index passive.
        if (p < 0 || p >= count)
            header_error(*this, keyword, 480);
        if (range) {
            for (int k = previous + 1; k <= int(p); ++k)
                passive[std::size_t(k)] = true;
            range = false;
        } else {
            passive[std::size_t(p)] = true;
            previous = int(p);
        }
        pos = std::size_t(m[0].second - text.cbegin());
        if (pos < text.size() && text[pos] == '-') {
            range = true;
            ++pos;
        }
    }
    std::vector<int> active;
    for (int k : active_variables)
        if (k >= 0 && k < count && !passive[std::size_t(k)])
            active.push_back(k);
    active_variables = active;
}

// The counts the zone announces, against what the rest of the file can hold
// (a number takes at least two bytes with its separator), before anything is
// made for them.
void zTecplotReader::check_zone_size() {
    // The +1 stands for the last number, which needs no separator: the 5 bytes "1 2 3" give 3.
    // pos_ must already be at the zone's data.
    const std::int64_t room = (std::int64_t(file_.size() - pos_) + 1) / 2;
    const bool read_over = zone_type != 0 && zone_type != 2 && zone_type != 3;
    // skip_zone reads values for the active variables only, the other readers for each variable.
    // The minimum of 1 keeps the node count bounded when no variable is active.
    const std::int64_t per_node = std::max<std::int64_t>(
        1, std::int64_t(read_over ? active_variables.size() : variables.size()));
    static const int corners[] = {0, 2, 3, 4, 4, 8};
    if (zone_type == 0) {
        // An extent of 0 would leave the mesh addressing nodes the block lacks.
        const std::int64_t ij = std::int64_t(i_size) * j_size;
        // K is multiplied in only while I*J fits an int, so the 64-bit product cannot overflow.
        // I=J=100000 gives 10^10, which the test below refuses without K.
        const std::int64_t n = ij > INT_MAX ? ij : ij * k_size;
        if (n < 1 || n > INT_MAX || n * per_node > room)
            header_error(*this, "I*J*K", 417);
        return;
    }
    // Nodes are tested alone first, so that the error can name N or E. A triangle zone with 100
    // nodes, 4 variables and 150 elements needs 400 + 450 = 850 numbers, which is at least 1699
    // bytes.
    const std::int64_t node_numbers = std::int64_t(node_count) * per_node;
    if (node_numbers > room)
        header_error(*this, "N", 430);
    if (node_numbers + std::int64_t(element_count) * corners[zone_type] > room)
        header_error(*this, "E", 441);
}
