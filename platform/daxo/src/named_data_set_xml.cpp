// The XML form of a data-set node. The layout is the suite's own; keep it
// stable, files written by earlier builds must load:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <qor_data version="1">
//     <string name="file">C:\tests\a &amp; b.kel</string>
//     <int name="single">1</int>
//     <double name="focus">0.1</double>
//     <node name="refe_cam">
//       <string name="camera_ID">cam 7</string>
//     </node>
//   </qor_data>
//
// - The root element stands for the node saved; its name is not stored.
// - Children follow in the order they were made: <node> for a sub-node with its
//   own children, <int>, <double> and <string> for an element with a value of
//   that type. Elements that hold no value are not written.
// - "name" is the child's name, escaped as attribute text. A name that is no
//   valid UTF-8 text goes into "hexname" instead: two hexadecimal digits per
//   byte.
// - An int is written in decimal. A double is written as the shortest text
//   that reads back to the same value ("0.1", "1e-300", "-0"), "inf", "-inf"
//   or "nan". White space around a number is allowed on reading.
// - A string is its bytes as UTF-8 text, with '&', '<', '>', '"' and a
//   carriage return escaped, every other character as it stands. A string that
//   is no valid UTF-8, or holds a control character XML cannot carry, is
//   written with the attribute encoding="hex": two hexadecimal digits per byte.
//
// Loading goes through the suite's XML reader: no DTD, no external entity, no
// network. An unknown child element, a value that does not read as its type or
// nodes nested more than 256 deep fail the load.
#include "daxo/named_data_set.h"

#include "api/generic_error.h"
#include "api/replacement_file.h"
#include "api/string_utils.h"
#include "api/xml_escape.h"
#include "api/xml_reader.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <xercesc/sax/AttributeList.hpp>

using namespace xercesc;

namespace {

const char* const source = "simpleNamedDataSet";

// ---- writing ----

bool valid_utf8_text(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false; // XML 1.0 has no way to carry it
            ++p;
            continue;
        }
        int extra;
        unsigned code;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        const unsigned least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            code == 0xFFFE || code == 0xFFFF)
            return false;
        p += extra + 1;
    }
    return true;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string number_text(int value) {
    char buffer[16];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string number_text(double value) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

void write_children(std::string& out, const qor::dataSetInterface& node, int depth) {
    for (const auto& c : node.children()) {
        if (c.element && c.element->empty())
            continue;
        out.append(size_t(depth) * 2, ' ');
        const char* tag = c.node ? "node" : c.element->cell()->type->type_name();
        out += '<';
        out += tag;
        if (valid_utf8_text(c.name)) {
            out += " name=\"";
            append_xml_escaped(out, c.name, true);
        } else {
            out += " hexname=\"" + hex(c.name);
        }
        out += '"';
        if (c.node) {
            if (c.node->children().empty()) {
                out += "/>\n";
                continue;
            }
            out += ">\n";
            write_children(out, *c.node, depth + 1);
            out.append(size_t(depth) * 2, ' ');
            out += "</node>\n";
            continue;
        }
        qor::_entryBase* cell = c.element->cell();
        void* value = cell->access();
        std::string text;
        switch (cell->type->type_id()) {
        case 1:
            text = number_text(*static_cast<int*>(value));
            break;
        case 2:
            text = number_text(*static_cast<double*>(value));
            break;
        default: {
            const std::string& s = *static_cast<std::string*>(value);
            if (!valid_utf8_text(s)) {
                out += " encoding=\"hex\"";
                text = hex(s);
            } else {
                append_xml_escaped(text, s, false);
            }
        }
        }
        out += '>';
        out += text;
        out += "</";
        out += tag;
        out += ">\n";
    }
}

// ---- reading ----

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool from_hex(const std::string& text, std::string& out) {
    if (text.size() % 2)
        return false;
    out.clear();
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += char(high * 16 + low);
    }
    return true;
}

std::string trimmed(const std::string& s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

template <class T> bool read_number(const std::string& text, T& value) {
    std::string t = trimmed(text);
    value = T{};
    const char* begin = t.data();
    if (t.size() > 1 && t[0] == '+' && t[1] != '-')
        ++begin; // from_chars takes no plus sign
    auto r = std::from_chars(begin, t.data() + t.size(), value);
    return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Reading, writing and freeing a tree recurse once per level, so deeper
// documents are refused.
constexpr int max_depth = 256;

// The attribute's value, and whether the element has it.
std::string attribute(AttributeList& attributes, const XMLCh* name, bool& present) {
    const XMLCh* value = attributes.getValue(name);
    present = value != nullptr;
    return value ? xml_to_narrow(value) : std::string();
}

// Builds the data set from the document's events, without its tree. A fault is
// kept, not thrown, and the parse goes on: the load answers the fault a
// reading of the whole tree would meet first, in the order of its checks (the
// parse, the root, its version, the depth, then the children in document
// order).
class data_set_builder final : public DocumentHandler {
public:
    qor::dataSetInterface loaded;

    bool root_matches() const { return root_matches_; }
    bool bad_version() const { return bad_version_; }
    bool too_deep() const { return too_deep_; }
    // The line of the first fault among the children; 0 when none.
    int fault() const { return fault_; }

    void startElement(const XMLCh* const tag, AttributeList& attributes) override {
        const int depth = depth_++;
        if (depth > max_depth)
            too_deep_ = true;
        if (depth == 0) {
            start_root(tag, attributes);
            return;
        }
        if (skipping_)
            return;
        if (too_deep_) {
            skipping_ = true; // the depth is the answer; the children no longer count
            return;
        }
        const frame parent = frames_.back();
        if (parent.value) {
            fail(265); // a value holds text only
            return;
        }
        start_child(*parent.node, xml_to_narrow(tag), attributes);
    }

    void endElement(const XMLCh* const) override {
        --depth_;
        if (skipping_)
            return;
        const frame done = frames_.back();
        frames_.pop_back();
        if (done.value)
            end_value(done);
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (!skipping_ && !frames_.empty() && frames_.back().value)
            text_.append(chars, length);
    }
    // Kept as text, as the tree keeps it.
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override {
        characters(chars, length);
    }
    void endDocument() override {}
    void processingInstruction(const XMLCh* const, const XMLCh* const) override {}
    void resetDocument() override {}
    void setDocumentLocator(const Locator* const) override {}
    void startDocument() override {}

private:
    enum class value_type { int_type, double_type, string_type };
    struct frame {
        qor::dataSetInterface* node; // the node whose children follow; null for a value
        bool value;
        value_type type;
        bool hex;
        qor::dataSetElement* element;
    };
    std::vector<frame> frames_;
    std::basic_string<XMLCh> text_;
    int depth_ = 0;
    bool root_matches_ = false, bad_version_ = false, too_deep_ = false;
    // Set once nothing more can change the answer but the depth.
    bool skipping_ = false;
    int fault_ = 0;

    void fail(int line) {
        fault_ = line;
        skipping_ = true;
    }

    void start_root(const XMLCh* tag, AttributeList& attributes) {
        root_matches_ = same_ascii_case(xml_to_narrow(tag), "qor_data");
        bool versioned = false;
        std::string version = attribute(attributes, u"version", versioned);
        bad_version_ = versioned && version != "1";
        if (!root_matches_ || bad_version_)
            skipping_ = true;
        frames_.push_back({&loaded, false, value_type::int_type, false, nullptr});
    }

    void start_child(qor::dataSetInterface& node, const std::string& tag,
                     AttributeList& attributes) {
        bool named = false, hex_named = false, hex_value = false;
        std::string name = attribute(attributes, u"name", named);
        std::string hex_name = attribute(attributes, u"hexname", hex_named);
        if (hex_named && !from_hex(hex_name, name))
            return fail(302);
        if ((!named && !hex_named) || name.empty() || name.find('/') != std::string::npos)
            return fail(304);
        std::string encoding = attribute(attributes, u"encoding", hex_value);
        if (hex_value && encoding != "hex")
            return fail(307);

        if (tag == "node") {
            frames_.push_back({node.node(name, true), false, value_type::int_type, false, nullptr});
            return;
        }
        value_type type;
        if (tag == "int")
            type = value_type::int_type;
        else if (tag == "double")
            type = value_type::double_type;
        else if (tag == "string")
            type = value_type::string_type;
        else
            return fail(324);
        qor::dataSetElement* element = node.element(name, true);
        element->clear(); // a repeated name: the last one counts
        text_.clear();
        frames_.push_back({nullptr, true, type, hex_value, element});
    }

    void end_value(const frame& f) {
        const std::string text = xml_to_narrow(text_.c_str());
        switch (f.type) {
        case value_type::int_type: {
            int value;
            if (!read_number(text, value))
                return fail(290);
            f.element->assign(qor::Entry<int>(value));
            break;
        }
        case value_type::double_type: {
            double value;
            if (!read_number(text, value))
                return fail(290);
            f.element->assign(qor::Entry<double>(value));
            break;
        }
        case value_type::string_type: {
            std::string bytes;
            if (f.hex && !from_hex(text, bytes))
                return fail(322);
            f.element->assign(qor::Entry<std::string>(f.hex ? bytes : text));
            break;
        }
        }
    }
};

} // namespace

namespace qor {

// Read as events: building the document's tree first cost more than the rest
// of the load.
void load_xml(dataSetInterface& node, const std::string& path) {
    data_set_builder builder;
    {
        xml_event_reader reader;
        reader.read(path, builder);
    }
    if (!builder.root_matches())
        raise<FileError>("ioDOM", 200);
    if (builder.bad_version())
        raise<FileError>(source, 338);
    if (builder.too_deep())
        raise<FileError>(source, 340);
    if (builder.fault())
        raise<FileError>(source, builder.fault());
    node.swap(builder.loaded);
}

void save_xml(const dataSetInterface& node, const std::string& path) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qor_data version=\"1\">\n";
    write_children(text, node, 1);
    text += "</qor_data>\n";

    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        raise<FileError>(source, 356);
    replacement_file file(path);
    if (!file.ok())
        raise<FileError>(source, 368);
    if (!file.write(text) || !file.commit())
        raise<FileError>(source, 377);
}

} // namespace qor
