/*
 * Loads a VRML file whole and turns each indexed face set in it into one triangle block of the
 * master. The header line picks the keyword set of version 1 or 2. After that a loop searches for
 * a face set, parses its points and faces, cuts the faces into triangles and appends the result.
 * All parsing shares one cursor, p_, which moves forward through file_ up to end_, so the order of
 * calls decides what is read. An EOFError from the search ends the loop, while an IOError inside
 * it costs just the current set.
 */
#include "api_convert/vrml_reader.h"

#include "api/generic_error.h"
#include "api_convert/number_scan.h"
#include "api_convert/surface_blocks.h"
#include "api_convert/whole_file.h"
#include "daxo/messages.h"

#include <boost/regex.hpp>
#include <cstring>
#include <locale>

namespace {

constexpr const char *source = "zVRMLReader";

bool is_bracket(char c) {
    return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

bool is_open_bracket(std::string_view w) {
    return w.size() == 1 && (w[0] == '(' || w[0] == '[' || w[0] == '{');
}

// Any character other than ( or [ is answered with }, so the caller has to check first that it
// holds an open bracket.
char closing(char open) {
    return open == '(' ? ')' : open == '[' ? ']' : '}';
}

bool letters_only(std::string_view w) {
    if (w.empty())
        return false;
    for (char c : w)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// An input string stream would extract a double from the word's start.
bool reads_as_number(std::string_view w) {
    const char *p = w.data();
    double v;
    return scan_double(p, w.data() + w.size(), v);
}

const boost::regex &header_pattern() {
    static const boost::regex re = [] {
        boost::regex r;
        // The locale is set before the pattern is assigned, because imbue discards an expression
        // the regex already holds. The classic locale keeps the character classes independent of
        // the program's global locale.
        r.imbue(std::locale::classic());
        r.assign("#VRML V([[:digit:]]+).[[:digit:]]+ .*[[:space:]]",
                 boost::regex::extended | boost::regex::icase);
        return r;
    }();
    return re;
}

} // namespace

// Skips leading blanks, then gives a single bracket or a run up to the next blank or bracket, so
// "Coordinate{" comes out as "Coordinate" and "{". An empty word means the end of the data. The
// view points into file_ and is valid only while that buffer is unchanged.
std::string_view zVRMLReader::word() {
    while (p_ != end_ && is_stream_space(*p_))
        ++p_;
    const char *first = p_;
    if (p_ != end_ && is_bracket(*p_))
        return std::string_view(first, std::size_t(++p_ - first));
    while (p_ != end_ && !is_stream_space(*p_) && !is_bracket(*p_))
        ++p_;
    return std::string_view(first, std::size_t(p_ - first));
}

void zVRMLReader::read(const std::string &path, master_t &master) {
    if (!read_whole_file(path, file_))
        qor::raise<qor::FileError>(source, 453);
    p_ = file_.data();
    end_ = file_.data() + file_.size();
    points.clear();
    face_indices.clear();
    face_ends.clear();
    triangles.clear();
    read_header();
    qor::message_flood_guard one_box;
    for (;;) {
        // Cleared on every round, since a set that failed halfway leaves its points and faces
        // behind and they would otherwise join the next block.
        points.clear();
        face_indices.clear();
        face_ends.clear();
        triangles.clear();
        try {
            find_face_set();
            read_face_set();
            if (!points.empty() && !face_ends.empty())
                make_block(master);
        } catch (const qor::EOFError &) {
            break;
        } catch (const qor::IOError &e) {
            // The cursor stays where the failed set stopped, so the next search goes on from there
            // and does not meet the same keyword again.
            qor::message(e.what, false);
        }
    }
    // Gives the file's memory back; the cursors are reset with it because they point into that
    // buffer.
    file_ = std::string();
    p_ = end_ = nullptr;
}

// Takes the first line, or all the data when there is no line end, and leaves p_ behind it. For
// "#VRML V2.0 utf8" the captured digits are "2".
void zVRMLReader::read_header() {
    const char *line_end = static_cast<const char *>(std::memchr(p_, '\n', std::size_t(end_ - p_)));
    if (!line_end)
        line_end = end_;
    std::string line(p_, line_end);
    p_ = line_end == end_ ? end_ : line_end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The pattern must match the whole line and ends in a white space character, which this line
    // end supplies.
    line += '\n';
    boost::smatch m;
    if (!boost::regex_match(line, m, header_pattern()))
        qor::raise<qor::IOError>(source, 294, "Is not a valid VRML file");
    const std::string digits = m[1].str();
    // Leading zeros are dropped and the version is compared as text, so "02" counts as 2, "00" as
    // 0, and a long run of digits cannot overflow.
    const std::size_t first = digits.find_first_not_of('0');
    const std::string_view value =
        first == std::string::npos ? std::string_view("0") : std::string_view(digits).substr(first);
    if (value != "1" && value != "2")
        qor::raise<qor::FileError>(source, 30, "Unsupported version of VRML file");
    syntax = std::make_unique<zVRMLSyntax>(value[0] - '0');
}

void zVRMLReader::find_face_set() {
    for (;;) {
        const void *at = std::memchr(p_, 'I', std::size_t(end_ - p_));
        if (!at) {
            p_ = end_;
            qor::raise<qor::EOFError>(source, 263);
        }
        p_ = static_cast<const char *>(at);
        if (word() == syntax->indexed_face_set)
            return;
    }
}

void zVRMLReader::read_face_set() {
    if (word() != "{")
        qor::raise<qor::IOError>(source, 337);
    // w holds the word not yet handled. At the end of the data it is empty, fails letters_only and
    // ends the loop with an IOError.
    std::string_view w = word();
    for (;;) {
        if (w == "}")
            return;
        if (w == syntax->coord_index) {
            read_face_list();
        } else if (w == syntax->coord) {
            w = word();
            if (w != syntax->coordinate)
                continue; // the word is the next field
            read_coordinate();
        } else if (letters_only(w)) {
            skip_value();
        } else {
            qor::raise<qor::IOError>(source, 367);
        }
        w = word();
    }
}

void zVRMLReader::read_coordinate() {
    if (word() != "{")
        qor::raise<qor::IOError>(source, 354);
    for (;;) {
        const std::string_view w = word();
        if (w == "}")
            return;
        if (w.empty())
            qor::raise<qor::IOError>(source, 358, "Unexpected EOF");
        if (w == syntax->point)
            read_point_list();
    }
}

// Reads triples until a number fails to scan. A triple cut short is not stored: "1 2 3 4 5 ]"
// gives the one point 1,2,3.
void zVRMLReader::read_point_list() {
    if (word() != "[")
        qor::raise<qor::IOError>(source, 415);
    for (;;) {
        zPoint q;
        if (!scan_double(p_, end_, q.x) || !scan_double(p_, end_, q.y) ||
            !scan_double(p_, end_, q.z))
            break;
        points.push_back(q);
    }
    if (word() != "]")
        qor::raise<qor::IOError>(source, 432);
}

void zVRMLReader::read_face_list() {
    if (word() != "[")
        qor::raise<qor::IOError>(source, 378);
    // Faces lie one after another in face_indices, and face_ends holds the position after each
    // face's last index. The list "0 1 2 -1 2 3 0 -1" gives the indices 0 1 2 2 3 0 and the ends 3
    // and 6.
    std::size_t start = face_indices.size();
    std::uint64_t v;
    while (scan_uint64(p_, end_, v)) {
        // The unsigned scan reads -1 as UINT64_MAX, which marks the end of a face. A second marker
        // in a row adds no empty face.
        if (v != UINT64_MAX) {
            face_indices.push_back(v);
        } else if (face_indices.size() > start) {
            face_ends.push_back(face_indices.size());
            start = face_indices.size();
        }
    }
    if (word() != "]")
        qor::raise<qor::IOError>(source, 402);
    // The last face may come without its -1.
    if (face_indices.size() > start)
        face_ends.push_back(face_indices.size());
}

void zVRMLReader::skip_value() {
    const std::string_view v = word();
    if (v == "NULL" || v == "TRUE" || v == "FALSE")
        return;
    if (is_open_bracket(v)) {
        skip_to_match(v[0]);
        return;
    }
    // A number is taken as the whole value, with nothing after it skipped.
    if (reads_as_number(v))
        return;
    if (!letters_only(v))
        qor::raise<qor::IOError>(source, 246);
    // A node type: its body follows.
    const std::string_view body = word();
    if (!is_open_bracket(body))
        qor::raise<qor::IOError>(source, 252);
    skip_to_match(body[0]);
}

// Expects the opening bracket to be consumed already, so depth 0 is the outermost level. In "[ [1]
// 2 ]" the inner pair takes depth to 1 and back, and the last bracket returns. Only brackets of
// the same kind are counted, and those inside quoted strings are ignored.
void zVRMLReader::skip_to_match(char open) {
    const char close = closing(open);
    int depth = 0;
    bool in_string = false, escape = false;
    for (;;) {
        if (p_ == end_)
            qor::raise<qor::IOError>(source, 175, "Unexpected EOF");
        const char c = *p_++;
        if (c == close) {
            if (in_string)
                continue;
            if (depth == 0)
                return;
            --depth;
        } else if (escape) {
            escape = false;
        } else if (c == '\\') {
            escape = true;
        } else if (c == '"') {
            in_string = !in_string;
        } else if (c == open && !in_string) {
            ++depth;
        }
    }
}

// Triangulates face by face and appends only at the end, so one bad index drops the whole set and
// leaves the master without a partial block.
void zVRMLReader::make_block(master_t &master) {
    std::size_t first = 0;
    for (const std::size_t end : face_ends) {
        ring_.clear();
        for (std::size_t k = first; k < end; ++k) {
            // Indices the face set lacks (negatives read as huge ones) fail it.
            if (face_indices[k] >= points.size())
                qor::raise<qor::IOError>(source, 470);
            ring_.push_back(face_indices[k]);
        }
        triangulator.triangulate(ring_, points, triangles);
        first = end;
    }
    append_triangle_block(master, points, triangles, source, 476, 482);
}
