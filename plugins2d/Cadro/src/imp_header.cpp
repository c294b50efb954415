/*
 * Builds and parses the XML headers of IMP images and ROI files, and decides which names, sizes
 * and array paths are acceptable. On writing, the function name is checked first, then the header
 * text goes out through the save, then the array folder is made. On reading, the size is checked,
 * the function is picked from the names list, and its href is resolved to a path that must stay
 * within the header's folder. The array bytes themselves are handled elsewhere; only their paths
 * pass through here.
 */
#include "cadro/io_imp.h"
#include "imp_internal.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "api/number_text.h"
#include "api/path_utils.h"
#include "api/string_utils.h"
#include "api/xml_escape.h"
#include "api/xml_reader.h"
#include "frame2d/safe_write.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>
#include <vector>

namespace {

using imp_io::source;

// At the limit an image has 256,000,000 pixels, or 1,024,000,000 bytes of floats, so both counts
// still fit a 32-bit int.
constexpr int max_size = 16000;

// The reader takes the last word of the names list that is not one of these,
// and finds fields by id without case.
bool is_reserved_name(const std::string& name) {
    return name == "Bkgr" || name == "ROI" || name == "Mask";
}

// A function name becomes a word of the names list, an id and a file name in
// the array folder: it must stay one word, one file, and not a reserved field.
void check_function_name(const std::string& name) {
    // Case is ignored here, unlike in is_reserved_name: a function called "bkgr" would pass that
    // test on reading, but its field id would clash with the mask's.
    bool usable = !name.empty() && name != "." && name != ".." &&
                  !same_ascii_case(name, "Bkgr") && !same_ascii_case(name, "ROI") &&
                  !same_ascii_case(name, "Mask");
    // The unsigned type matters: as a signed char, a UTF-8 byte such as 0xC3 would be negative,
    // fall below 0x20 and be refused as a control character.
    for (unsigned char c : name)
        if (c < 0x20 || c == ' ' || c == '/' || c == '\\')
            usable = false;
    if (usable)
        return;
    get_log()
        .set_level(2)
        .write("IMP: the function name \"")
        .write(name)
        .write("\" cannot be stored");
    qor::raise<qor::FileError>(source, 177);
}

// The href carries no ".gz", though the array is stored with that suffix; the reader adds it and
// falls back to the bare path.
void field_lines(std::ostringstream& out, const std::string& id, const char* type,
                 const std::string& href) {
    out << "    <Field id=\"" << xml_escaped(id, true) << "\">\n"
        << "        <Type>" << type << "</Type>\n"
        << "        <Array xml:link=\"simple\" href=\"" << xml_escaped(href, true) << "\"/>\n"
        << "    </Field>\n";
}

// The classic locale keeps numbers readable whatever the global locale is: another one could write
// 1024 as "1,024" or use a decimal comma.
std::ostringstream classic_stream() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

// For the stem "a", the function "Pressure" and a mask, the list reads "Pressure Bkgr" and the
// hrefs are "a_files/Pressure" and "a_files/Bkgr". The function must come before Bkgr only by
// convention, since reading skips reserved names.
std::string header_text(const std::string& stem, const std::string& function, int width, int height,
                        bool with_bkgr, bool with_flow, const qor::file_info& info) {
    std::ostringstream out = classic_stream();
    out << "<?xml version=\"1.0\"?>\n"
        << "<!--" << date_time_string() << "-->\n"
        << "<ObjectImage>\n"
        << "    <ISize>" << width << "</ISize>\n"
        << "    <JSize>" << height << "</JSize>\n"
        << "    <FunctionsNamesList> " << xml_escaped(function) << (with_bkgr ? " Bkgr" : "")
        << "</FunctionsNamesList>\n";
    field_lines(out, function, "float", stem + "_files/" + function);
    if (with_bkgr)
        field_lines(out, "Bkgr", "bool", stem + "_files/Bkgr");
    if (with_flow)
        out << "    <AmbientFlow>\n"
            << "        <Mach>" << info.mach << "</Mach>\n"
            << "        <Alpha>" << info.alpha << "</Alpha>\n"
            << "        <Beta>" << info.beta << "</Beta>\n"
            << "    </AmbientFlow>\n";
    out << "</ObjectImage>\n";
    return out.str();
}

std::string roi_header_text(const std::string& stem, int width, int height) {
    std::ostringstream out = classic_stream();
    out << "<?xml version=\"1.0\"?>\n"
        << "<!--" << date_time_string() << "--><ObjectImage>\n"
        << "    <ISize>" << width << "</ISize>\n"
        << "    <JSize>" << height << "</JSize>\n"
        << "    <FunctionsNamesList> ROI </FunctionsNamesList>\n";
    field_lines(out, "ROI", "bool", stem + "_files/ROI");
    out << "</ObjectImage>\n";
    return out.str();
}

void write_text(safe_write& save, const std::string& path, const std::string& text, int line) {
    std::ofstream out(save.temporary_for(path), std::ios::binary | std::ios::trunc);
    if (!out.good())
        qor::raise<qor::FileError>(source, line);
    out << text;
    // Closing flushes the buffered text, so a full disk may show only now; the failure test has to
    // come after it.
    out.close();
    if (out.fail())
        qor::raise<qor::FileError>(source, line);
}

// True when the path does not exist, or exists within the folder once every
// link of both is followed.
bool resolves_inside(const std::string& folder, const std::string& path) {
    char real_path[PATH_MAX], real_folder[PATH_MAX];
    if (!::realpath(path.c_str(), real_path))
        return true;
    // An empty folder means the header was named without a directory, so its arrays are relative
    // to the current one.
    if (!::realpath(folder.empty() ? "." : folder.c_str(), real_folder))
        return false;
    // The closing slash stops "/data/ab/x" from counting as inside "/data/a". The root folder "/"
    // already ends in one and gets no second.
    const std::string root = std::string(real_folder) + (real_folder[1] ? "/" : "");
    return std::string(real_path).compare(0, root.size(), root) == 0;
}

// A missing element falls back to 0, which check_size then refuses.
int size_value(const xercesc::DOMElement* root, const char* tag) {
    return from_string<int>(xml_text_or_default(root, tag, "", ""), 0);
}

// Gives an empty string when the field, its Array element or the href is missing; resolve_href
// passes that on as "no array".
std::string href_of(const xercesc::DOMElement* root, const std::string& id) {
    const xercesc::DOMElement* field = find_xml_child(root, "Field", id);
    const xercesc::DOMElement* array = field ? find_xml_child(field, "Array", "") : nullptr;
    if (!array)
        return "";
    return xml_to_narrow(array->getAttribute(narrow_to_xml("href").c_str()));
}

} // namespace

namespace imp_io {

// For example, "dir/a.imp" gives "dir/a_files".
std::string array_folder(const std::string& path) {
    return file_dir(path) + file_name(path) + "_files";
}

std::string resolve_href(const std::string& base, const std::string& href, int line) {
    if (href.empty())
        return "";
    std::string relative = to_backslashes(href);
    // Absolute paths and drive letters such as "C:" are refused outright, before the parts are
    // walked.
    bool inside = relative[0] != '/' && !(relative.size() >= 2 && relative[1] == ':');
    int depth = 0;
    for (std::size_t pos = 0; inside && pos <= relative.size();) {
        std::size_t end = std::min(relative.find('/', pos), relative.size());
        std::string part = relative.substr(pos, end - pos);
        // Depth may never drop below the header's folder, even if later parts lead back.
        // "a_files/../b" goes 1, 0, 1 and passes; "../a_files/b" reaches -1 at once and is
        // refused.
        if (part == "..")
            inside = --depth >= 0;
        else if (!part.empty() && part != ".")
            ++depth;
        pos = end + 1;
    }
    const std::string array = base + relative;
    // A link inside the folder may still lead out of it: what the reader
    // would open (the array or its ".gz") is taken where it really lies.
    if (inside)
        inside = resolves_inside(base, array) && resolves_inside(base, array + ".gz");
    if (!inside) {
        get_log()
            .set_level(2)
            .write("IMP: the array ")
            .write(href)
            .write(" lies outside the header's folder");
        qor::raise<qor::FileError>(source, line);
    }
    return array;
}

// Both ends are inclusive: 1 and 16000 pass, 0 and 16001 raise.
void check_size(int width, int height) {
    if (width >= 1 && width <= max_size && height >= 1 && height <= max_size)
        return;
    get_log()
        .set_level(2)
        .write("IMP: an image of ")
        .write(width)
        .write(" x ")
        .write(height)
        .write(" lies outside 1 to ")
        .write(max_size)
        .write(" pixels a side");
    qor::raise<qor::FileError>(source, 54);
}

std::string write_roi_header(safe_write& save, const std::string& path, int width, int height) {
    write_text(save, path, roi_header_text(file_name(path), width, height), 329);
    std::string folder = array_folder(path);
    save.make_folder(folder);
    return folder;
}

// Returns the sizes and the href just as the header states them; check_size and resolve_href are
// separate steps.
roi_header read_roi_header(const std::string& path) {
    roi_header out;
    xml_reader reader;
    const xercesc::DOMElement* root = reader.load(path, "ObjectImage");
    out.width = size_value(root, "ISize");
    out.height = size_value(root, "JSize");
    out.href = href_of(root, "ROI");
    return out;
}

} // namespace imp_io

std::string write_imp_header(safe_write& save, const std::string& path, const std::string& function,
                             int width, int height, bool with_bkgr, bool with_flow,
                             const qor::file_info& info) {
    check_function_name(function);
    std::string header = to_backslashes(path);
    write_text(save, header,
               header_text(file_name(header), function, width, height, with_bkgr, with_flow, info),
               177);
    // The folder and the hrefs in the header both take their stem from the same converted path,
    // which keeps them in agreement.
    std::string folder = imp_io::array_folder(header);
    save.make_folder(folder);
    return folder;
}

imp_header read_imp_header(const std::string& path, qor::file_info& info) {
    if (!file_exists(path))
        qor::raise<qor::FileError>(source, 39);
    std::string header = to_backslashes(path);
    std::string base = drive_and_dir(header);
    // Declared outside the try block so that the reader lives as long as root is used.
    xml_reader reader;
    const xercesc::DOMElement* root = nullptr;
    try {
        root = reader.load(header, "ObjectImage");
    } catch (const qor::GenericError&) {
        qor::raise<qor::FileError>(source, 48);
    }
    imp_header out;
    out.width = size_value(root, "ISize");
    out.height = size_value(root, "JSize");
    imp_io::check_size(out.width, out.height);

    std::vector<std::string> names;
    read_xml_list(root, "FunctionsNamesList", "", names);
    // Walks from the end and stops at the first usable name: "Pressure Density Bkgr" gives
    // Density.
    for (auto it = names.rbegin(); it != names.rend() && out.function.empty(); ++it)
        if (!is_reserved_name(*it))
            out.function = *it;
    if (out.function.empty())
        qor::raise<qor::FileError>(source, 63);

    // Both arrays are checked before either is opened.
    out.data_path = imp_io::resolve_href(base, href_of(root, out.function), 48);
    out.bkgr_path = imp_io::resolve_href(base, href_of(root, "Bkgr"), 48);

    // Without an AmbientFlow element the caller's values stay as they were; with one, a missing
    // child takes its default, 1.0 for Mach and 0.0 for the angles.
    if (const xercesc::DOMElement* flow = find_xml_child(root, "AmbientFlow", "")) {
        info.mach = from_string<double>(xml_text_or_default(flow, "Mach", "", ""), 1.0);
        info.alpha = from_string<double>(xml_text_or_default(flow, "Alpha", "", ""), 0.0);
        info.beta = from_string<double>(xml_text_or_default(flow, "Beta", "", ""), 0.0);
    }
    // The path as the caller gave it, not the converted one. Info is changed only after the size,
    // name and array checks, so a header they refuse leaves it untouched.
    info.name = path;
    return out;
}
