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
#include "api/xml_escape.h"
#include "api/xml_reader.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string from_hex(const std::string& text, int line) {
    if (text.size() % 2)
        qor::raise<qor::FileError>(source, line);
    std::string out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0)
            qor::raise<qor::FileError>(source, line);
        out += char(high * 16 + low);
    }
    return out;
}

std::string attribute(const DOMElement* e, const char* name, bool& present) {
    const DOMAttr* a = e->getAttributeNode(narrow_to_xml(name).c_str());
    present = a != nullptr;
    return a ? xml_to_narrow(a->getValue()) : std::string();
}

// The element's text: its text and CDATA children joined.
std::string text_of(const DOMElement* e) {
    std::string out;
    for (DOMNode* n = e->getFirstChild(); n; n = n->getNextSibling()) {
        auto kind = n->getNodeType();
        if (kind == DOMNode::TEXT_NODE || kind == DOMNode::CDATA_SECTION_NODE)
            out += xml_to_narrow(n->getNodeValue());
        else if (kind == DOMNode::ELEMENT_NODE)
            qor::raise<qor::FileError>(source, 265);
    }
    return out;
}

std::string trimmed(const std::string& s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

template <class T> T read_number(const std::string& text) {
    std::string t = trimmed(text);
    T value{};
    const char* begin = t.data();
    if (t.size() > 1 && t[0] == '+' && t[1] != '-')
        ++begin; // from_chars takes no plus sign
    auto r = std::from_chars(begin, t.data() + t.size(), value);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
        qor::raise<qor::FileError>(source, 290);
    return value;
}

// Reading, writing and freeing a tree recurse once per level, so deeper
// documents are refused before any of it is built.
constexpr int max_depth = 256;

bool nested_deeper_than(const DOMNode* root, int limit) {
    int depth = 0;
    const DOMNode* n = root;
    for (;;) {
        if (const DOMNode* child = n->getFirstChild()) {
            n = child;
            ++depth;
        } else {
            while (n != root && !n->getNextSibling()) {
                n = n->getParentNode();
                --depth;
            }
            if (n == root)
                return false;
            n = n->getNextSibling();
        }
        if (depth > limit && n->getNodeType() == DOMNode::ELEMENT_NODE)
            return true;
    }
}

void read_children(const DOMElement* parent, qor::dataSetInterface& node) {
    for (DOMNode* n = parent->getFirstChild(); n; n = n->getNextSibling()) {
        if (n->getNodeType() != DOMNode::ELEMENT_NODE)
            continue; // white space and comments between the children
        const auto* e = static_cast<const DOMElement*>(n);
        std::string tag = xml_to_narrow(e->getTagName());
        bool named = false, hex_named = false, hex_value = false;
        std::string name = attribute(e, "name", named);
        std::string hex_name = attribute(e, "hexname", hex_named);
        if (hex_named)
            name = from_hex(hex_name, 302);
        if ((!named && !hex_named) || name.empty() || name.find('/') != std::string::npos)
            qor::raise<qor::FileError>(source, 304);
        std::string encoding = attribute(e, "encoding", hex_value);
        if (hex_value && encoding != "hex")
            qor::raise<qor::FileError>(source, 307);

        if (tag == "node") {
            read_children(e, *node.node(name, true));
            continue;
        }
        qor::dataSetElement* element = node.element(name, true);
        element->clear(); // a repeated name: the last one counts
        if (tag == "int") {
            element->assign(qor::Entry<int>(read_number<int>(text_of(e))));
        } else if (tag == "double") {
            element->assign(qor::Entry<double>(read_number<double>(text_of(e))));
        } else if (tag == "string") {
            std::string text = text_of(e);
            element->assign(qor::Entry<std::string>(hex_value ? from_hex(text, 322) : text));
        } else {
            qor::raise<qor::FileError>(source, 324);
        }
    }
}

} // namespace

namespace qor {

void load_xml(dataSetInterface& node, const std::string& path) {
    xml_reader reader;
    DOMElement* root = reader.load(path, "qor_data");
    bool versioned = false;
    std::string version = attribute(root, "version", versioned);
    if (versioned && version != "1")
        raise<FileError>(source, 338);
    if (nested_deeper_than(root, max_depth))
        raise<FileError>(source, 340);
    dataSetInterface loaded;
    read_children(root, loaded);
    node.swap(loaded);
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
