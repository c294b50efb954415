/*
 * Moves marker sets between a markersArray and files, choosing the format by the lower-cased
 * extension: mrk is XML with one list per column, while mpt, inm and apm are plain text with one
 * marker per row. Paths are made absolute first, and an error from a format's own function leaves
 * the two dispatchers as a single FileError. Text and numbers use the classic locale, so files do
 * not depend on the user's settings. Writers build the whole content in memory before replacing
 * the file.
 */
#include "api/marker_files.h"
#include "api/generic_error.h"
#include "api/number_text.h"
#include "api/path_utils.h"
#include "api/replacement_file.h"
#include "api/string_utils.h"
#include "api/xml_escape.h"
#include "api/xml_reader.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The classic locale guarantees a decimal point and no digit grouping. The default precision
// applies, so 1234.5678 is written as 1234.57.
std::ostringstream classic_stream() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

// The member pointer selects which coordinate is written, so one loop serves x, y, z and f.
void append_column(std::ostringstream& out, const char* open_tag, const qor::markersArray& m,
                   double marker::*value) {
    out << open_tag << "\n    ";
    for (const marker& k : m.markers)
        out << "    " << k.*value;
    out << "\n    </Function>\n";
}

// Maps a name found in a file to the name kept in memory; two spellings may lead to the same
// stored name, as P_to_Pst and P_Pstat do.
struct f_name {
    const char* attribute;
    const char* stored;
};
const f_name known_functions[] = {
    {"Irefe_Isens", "Irefe_Isens"}, {"Pressure", "Pressure"}, {"T", "T"},
    {"P_Pstat", "P_Pstat"},         {"P_to_Pst", "P_Pstat"},  {"Cp", "Cp"},
};

// A failed stat counts as size 0, which makes the reader refuse a positive marker count.
long file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

} // namespace

// Writes a coordinate column only when its flag is set, while the active and id lists are always
// written. An empty set writes nothing and leaves an existing file as it is.
void write_markers_xml(const std::string& path, const qor::markersArray& m) {
    if (path.empty() || m.markers.empty())
        return;
    std::string full = full_file_path(path);
    std::ostringstream out = classic_stream();
    out << "<?xml version=\"1.0\"?>\n<!--" << date_time_string() << "-->\n<ObjectMarkers>\n";
    out << "    <NodesNumber>" << m.markers.size() << "</NodesNumber>\n";
    if (!m.length_unit.empty())
        out << "    <LengthUnit>" << xml_escaped(m.length_unit) << "</LengthUnit>\n";
    if (m.x_present)
        append_column(out, "    <Function id=\"x\">", m, &marker::x);
    if (m.y_present)
        append_column(out, "    <Function id=\"y\">", m, &marker::y);
    if (m.z_present)
        append_column(out, "    <Function id=\"z\">", m, &marker::z);
    // The function name is free text inside an attribute, so it is escaped before it is put
    // between the quotes.
    if (m.f_present)
        append_column(out, ("    <Function id=\"f\" name=\"" + xml_escaped(m.function_name, true) + "\">").c_str(),
                      m, &marker::f);
    out << "    <Function id=\"active\">\n    ";
    for (const marker& k : m.markers)
        out << "    " << (k.active ? 1 : 0);
    out << "\n    </Function>\n    <Function id=\"id\">\n    ";
    for (const marker& k : m.markers)
        out << "    " << k.id;
    out << "\n    </Function>\n</ObjectMarkers>";
    if (!replace_file_contents(full, out.str()))
        qor::raise<qor::FileError>("markers_io", 145);
}

// A missing file is no error here: the set takes the full path as its name and keeps its markers.
// Otherwise the markers are created first and then filled column by column.
void read_markers_xml(const std::string& path, qor::markersArray& m) {
    if (path.empty())
        return;
    std::string full = full_file_path(path);
    if (!file_exists(full)) {
        m.name = full;
        return;
    }
    xml_reader reader;
    xercesc::DOMElement* root = reader.load(full, "ObjectMarkers");
    int n = from_string(xml_text_or_default(root, "NodesNumber", "", "0"), 0);
    // Every marker takes at least a few bytes of the file: a count beyond that is
    // no marker file, and is refused before anything is allocated.
    if (n < 0 || long(n) > file_size(full))
        qor::raise<qor::FileError>("markers_io", 171);
    m.name = full;
    // The markers must exist before the columns are read, since read_column assigns by index.
    // Coordinates start at 0, so a column that is rejected leaves zeros.
    m.reset(n);
    m.length_unit = xml_text_or_default(root, "LengthUnit", "", "");

    std::vector<std::string> words;
    // A column counts as present only if it has exactly n values; with 5 markers and 4 values none
    // is used, because it would be unclear which marker lacks one.
    auto read_column = [&](const char* id, bool& present, double marker::*value) {
        read_xml_list(root, "Function", id, words);
        present = words.size() == size_t(n);
        if (present)
            for (int i = 0; i < n; ++i)
                m.markers[size_t(i)].*value = from_string(words[size_t(i)], 0.0);
    };
    read_column("x", m.x_present, &marker::x);
    read_column("y", m.y_present, &marker::y);
    read_column("z", m.z_present, &marker::z);
    // The name is compared without regard to letter case and replaced by the stored spelling, so
    // "p_to_pst" becomes "P_Pstat".
    if (xercesc::DOMElement* f = find_xml_child(root, "Function", "f")) {
        std::string name = xml_to_narrow(f->getAttribute(narrow_to_xml("name").c_str()));
        for (const f_name& known : known_functions)
            if (to_lower(name) == to_lower(known.attribute))
                m.function_name = known.stored;
    }
    read_column("f", m.f_present, &marker::f);

    // reset made the markers inactive, so a list that is missing or of the wrong length has to
    // switch them all on here.
    read_xml_list(root, "Function", "active", words);
    for (int i = 0; i < n; ++i)
        m.markers[size_t(i)].active = words.size() == size_t(n) ? from_string(words[size_t(i)], true) : true;
    // Without a usable id list the markers are numbered by position, starting at 1.
    read_xml_list(root, "Function", "id", words);
    for (int i = 0; i < n; ++i)
        m.markers[size_t(i)].id = words.size() == size_t(n) ? from_string(words[size_t(i)], i + 1) : i + 1;
}

// Keeps x, y and the active flag only, with two zero columns that the reader skips. Ids, z and f
// are not stored; reading the file back numbers the markers from 1.
void write_markers_mpt(const std::string& path, const qor::markersArray& m) {
    if (m.markers.empty())
        return;
    std::ostringstream out = classic_stream();
    for (const marker& k : m.markers)
        out << k.x << "  " << k.y << "  0  0  " << (k.active ? 1 : 0) << "\n";
    if (!replace_file_contents(path, out.str()))
        qor::raise<qor::FileError>("markersImport", 78);
}

namespace {

// Opens a text marker file in the classic locale; raises at the given line.
std::ifstream open_text(const std::string& path, int line) {
    std::ifstream in(path);
    if (!in)
        qor::raise<qor::FileError>("markersImport", line);
    in.imbue(std::locale::classic());
    return in;
}

} // namespace

// Reads rows until one does not parse; the rows before it are kept and an incomplete last row is
// dropped. The markers are gathered aside, so a file that cannot be opened leaves the set
// untouched.
void read_markers_text(const std::string& path, qor::markersArray& m, int image_height) {
    std::ifstream in = open_text(path, 50);
    bool from_bottom = file_ext(path) == "inm";
    std::vector<marker> read;
    double x, y;
    int skip1, skip2, active;
    while (in >> x >> y >> skip1 >> skip2 >> active) {
        // Turns rows counted from the bottom into rows counted from the top: in an image 480 high,
        // 10 becomes 469 and 0 becomes 479.
        if (from_bottom)
            y = image_height - y - 1;
        read.emplace_back(x, y, 0.0, 0.0, active != 0, int(read.size()) + 1);
    }
    m.markers = std::move(read);
    m.x_present = m.y_present = true;
    m.z_present = m.f_present = false;
    m.function_name.clear();
    m.length_unit.clear();
}

// Each row holds x, y and z and no active flag, so all markers read are active. They are numbered
// in reading order.
void read_markers_apm(const std::string& path, qor::markersArray& m) {
    std::ifstream in = open_text(path, 87);
    std::vector<marker> read;
    double x, y, z;
    while (in >> x >> y >> z)
        read.emplace_back(x, y, z, 0.0, true, int(read.size()) + 1);
    m.markers = std::move(read);
    m.x_present = m.y_present = m.z_present = true;
    m.f_present = false;
    m.function_name.clear();
    m.length_unit.clear();
}

// An empty path or an extension other than mpt and mrk does nothing and raises nothing. The apm
// and inm formats can be read but not written.
void write_markers_file(const std::string& path, const qor::markersArray& m) {
    if (path.empty())
        return;
    try {
        std::string full = full_file_path(path);
        std::string ext = to_lower(file_ext(full));
        if (ext == "mpt")
            write_markers_mpt(full, m);
        else if (ext == "mrk")
            write_markers_xml(full, m);
    } catch (...) {
        qor::raise<qor::FileError>("markersImport", 43);
    }
}

// The image height matters only to the row-based text formats. Unknown extensions leave the set as
// it was.
void read_markers_file(const std::string& path, qor::markersArray& m, int image_height) {
    if (path.empty())
        return;
    try {
        std::string full = full_file_path(path);
        std::string ext = to_lower(file_ext(full));
        if (ext == "mpt" || ext == "inm")
            read_markers_text(full, m, image_height);
        else if (ext == "apm")
            read_markers_apm(full, m);
        else if (ext == "mrk")
            read_markers_xml(full, m);
    } catch (...) {
        qor::raise<qor::FileError>("markersImport", 29);
    }
}
