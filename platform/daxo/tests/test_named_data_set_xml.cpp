/*
 * Checks that a data set survives being saved as XML and loaded again, and that bad or hostile
 * documents are refused without touching the target. Single tests cover values, the exact layout,
 * nesting depth, outside entities and saves that fail half way. A second loader, which walks the
 * parsed document tree, serves as the reference: both loaders get the same hand-made and randomly
 * edited documents and must give the same contents or the same error with the same line. Contents
 * are compared as text made by dump.
 */
#include "api/xml_reader.h"
#include "daxo/named_data_set.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

// The entry refers to the caller's value only for the length of the call; the element keeps a
// copy.
template <class T> void put(qor::dataSetInterface& node, const std::string& path, const T& value) {
    node.element(path, true)->assign(qor::EntryCRef<T>(value));
}

// The value at the path, which must hold a T.
template <class T> T got(qor::dataSetInterface& node, const std::string& path) {
    qor::dataSetElement* e = node.element(path, false);
    // Reports the failure and returns a default value, so the test goes on instead of following a
    // null pointer.
    if (!e || e->empty()) {
        ADD_FAILURE() << "no value at " << path;
        return T();
    }
    EXPECT_EQ(e->cell()->type->type_id(), qor::QorTypeTraits<T>::qor_type->type_id()) << path;
    return *static_cast<const T*>(e->cell()->access());
}

// Strings that plain XML text would lose or change: markup characters, bytes that are not UTF-8,
// control characters, a carriage return (which a parser turns into a line feed), outer spaces and
// the end mark of a CDATA section. The explicit length carries the fourth one past its first NUL.
const std::string texts[] = {
    "a < b & c > d \"quoted\" 'single'",
    "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", // UTF-8
    "Latin-1 caf\xE9",                           // no UTF-8: written as bytes
    std::string("nul\0and\x01 control", 17),
    "lines\r\nand\ttabs\n",
    "  padded  ",
    "",
    "]]> <![CDATA[ &amp;",
};

TEST(Daxo_DataSetXml, every_value_comes_back_with_its_type) {
    temp_folder dir;
    qor::dataSetInterface node;
    put(node, "head/single", 1);
    put(node, "head/negative", std::numeric_limits<int>::min());
    // The extremes and the fractions without an exact binary form show whether the written digits
    // are enough to get the same double back.
    const double doubles[] = {0.1,
                              1e-300,
                              -0.0,
                              1.0 / 3.0,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (size_t i = 0; i < std::size(doubles); ++i)
        put(node, "doubles/d" + std::to_string(i), doubles[i]);
    // Kept out of the array because NaN is not equal to itself and the loop below compares with
    // EXPECT_EQ.
    put(node, "doubles/nan", std::numeric_limits<double>::quiet_NaN());
    for (size_t i = 0; i < std::size(texts); ++i)
        put(node, "texts/t" + std::to_string(i), texts[i]);
    put(node, "odd name <&\">\t/x", std::string("named")); // a node "odd name..." and "x"
    // The name itself is not UTF-8, so names need the same care as values.
    put(node, std::string("\xE9t\xE9/v"), 5);
    node.node("empty/", true);
    node.element("unset", true); // holds nothing: not written

    const std::string path = dir / "set.xml";
    qor::save_xml(node, path);
    qor::dataSetInterface back;
    // Loading replaces the contents and does not merge them, so this entry has to be gone
    // afterwards.
    put(back, "stale", 9); // replaced by the file's contents
    qor::load_xml(back, path);

    EXPECT_FALSE(back.exists("stale"));
    EXPECT_FALSE(back.exists("unset"));
    EXPECT_TRUE(back.exists("empty/"));
    EXPECT_EQ(got<int>(back, "head/single"), 1);
    EXPECT_EQ(got<int>(back, "head/negative"), std::numeric_limits<int>::min());
    for (size_t i = 0; i < std::size(doubles); ++i) {
        double d = got<double>(back, "doubles/d" + std::to_string(i));
        EXPECT_EQ(d, doubles[i]) << i;
        // -0.0 compares equal to 0.0, so the sign is checked on its own.
        EXPECT_EQ(std::signbit(d), std::signbit(doubles[i])) << i;
    }
    EXPECT_TRUE(std::isnan(got<double>(back, "doubles/nan")));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(got<std::string>(back, "texts/t" + std::to_string(i)), texts[i]) << i;
    EXPECT_EQ(got<std::string>(back, "odd name <&\">\t/x"), "named");
    EXPECT_EQ(got<int>(back, std::string("\xE9t\xE9/v")), 5);

    // The order of making is kept.
    auto children = back.children();
    // Seven children were made, but "unset" is not written, which leaves six.
    ASSERT_EQ(children.size(), 6u);
    const char* order[] = {"head", "doubles", "texts", "odd name <&\">\t", "\xE9t\xE9", "empty"};
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i].name, order[i]);
}

TEST(Daxo_DataSetXml, the_layout_is_pinned) {
    temp_folder dir;
    qor::dataSetInterface node;
    put(node, "file", std::string("C:\\p\\a & b.kel"));
    put(node, "test/single", 0);
    put(node, "cam/focus", 0.1);
    put(node, "cam/raw", std::string("\xFF"));
    node.node("cam/sub/", true);
    qor::save_xml(node, dir / "p.xml");
    // The file is compared as a whole, so a change in indentation, attribute order or number
    // format fails here. The lone byte FF is no valid UTF-8 and is written as two hex digits with
    // a mark, and the node without contents closes itself.
    EXPECT_EQ(read_file(dir / "p.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<qor_data version=\"1\">\n"
                                        "  <string name=\"file\">C:\\p\\a &amp; b.kel</string>\n"
                                        "  <node name=\"test\">\n"
                                        "    <int name=\"single\">0</int>\n"
                                        "  </node>\n"
                                        "  <node name=\"cam\">\n"
                                        "    <double name=\"focus\">0.1</double>\n"
                                        "    <string name=\"raw\" encoding=\"hex\">FF</string>\n"
                                        "    <node name=\"sub\"/>\n"
                                        "  </node>\n"
                                        "</qor_data>\n");
}

TEST(Daxo_DataSetXml, hand_written_files_and_files_that_fail) {
    temp_folder dir;
    qor::dataSetInterface node;
    put(node, "kept", 1);
    // Forms that save_xml does not write in the layout above: no version, single quotes, blanks
    // around numbers, a leading plus, a comment, CDATA and a character reference. &#233; is
    // U+00E9, which is C3 A9 in UTF-8.
    write_file(dir / "ok.xml", "<qor_data><int name='i'> +42 </int>\n<!-- note -->"
                               "<double name='d'>\n-2.5e3 </double>"
                               "<string name='s'><![CDATA[<raw>]]> &#233;</string></qor_data>");
    qor::dataSetInterface ok;
    qor::load_xml(ok, dir / "ok.xml");
    EXPECT_EQ(got<int>(ok, "i"), 42);
    EXPECT_EQ(got<double>(ok, "d"), -2500.0);
    EXPECT_EQ(got<std::string>(ok, "s"), "<raw> \xC3\xA9");

    // Each document breaks one rule, in this order: rest after a number, int out of range, empty
    // number, unknown tag, no name, slash in a name, odd count of hex digits, unknown encoding,
    // unknown version, wrong root, missing end tag.
    const char* broken[] = {
        "<qor_data><int name='i'>4x</int></qor_data>",
        "<qor_data><int name='i'>99999999999</int></qor_data>",
        "<qor_data><double name='d'></double></qor_data>",
        "<qor_data><float name='f'>1</float></qor_data>",
        "<qor_data><int>1</int></qor_data>",
        "<qor_data><int name='a/b'>1</int></qor_data>",
        "<qor_data><string name='s' encoding='hex'>F</string></qor_data>",
        "<qor_data><string name='s' encoding='base64'>AA</string></qor_data>",
        "<qor_data version='2'/>",
        "<other/>",
        "<qor_data><int name='i'>1</int>",
    };
    for (const char* text : broken) {
        write_file(dir / "bad.xml", text);
        EXPECT_THROW(qor::load_xml(node, dir / "bad.xml"), qor::FileError) << text;
        // A failed load must leave the node as it was, so the earlier value is looked up after
        // each document.
        EXPECT_EQ(got<int>(node, "kept"), 1) << text;
    }
    EXPECT_THROW(qor::load_xml(node, dir / "absent.xml"), qor::FileError);
    EXPECT_EQ(got<int>(node, "kept"), 1);
}

// Nodes nest up to 256 deep; deeper documents are refused before a tree is
// built (5,500 levels already overflowed the stack of the sanitizer build).
TEST(Daxo_DataSetXml, nesting_beyond_the_limit_is_refused) {
    temp_folder dir;
    // Wraps one int in depth nodes, which puts the int at level depth + 1.
    auto nested = [](int depth) {
        std::string text = "<qor_data>";
        for (int k = 0; k < depth; ++k)
            text += "<node name='n'>";
        text += "<int name='i'>7</int>";
        for (int k = 0; k < depth; ++k)
            text += "</node>";
        return text + "</qor_data>";
    };
    write_file(dir / "deep.xml", nested(255)); // the int is the 256th level
    qor::dataSetInterface node;
    qor::load_xml(node, dir / "deep.xml");
    std::string path;
    for (int k = 0; k < 255; ++k)
        path += "n/";
    EXPECT_EQ(got<int>(node, path + "i"), 7);
    // 256 nodes put the int at level 257, the first one refused; 100000 is far beyond it.
    for (int depth : {256, 100000}) {
        write_file(dir / "deeper.xml", nested(depth));
        EXPECT_THROW(qor::load_xml(node, dir / "deeper.xml"), qor::FileError) << depth;
    }
}

TEST(Daxo_DataSetXml, no_outside_file_is_loaded) {
    temp_folder dir;
    // The word stands only in the two outside files, so finding it in a loaded value proves that
    // one of them was read.
    write_file(dir / "secret.txt", "SECRET");
    write_file(dir / "outside.dtd", "<!ENTITY leak \"SECRET\">");
    // Three ways to reach outside: an entity that names a file, a DTD in a file of its own, and a
    // parameter entity that pulls in declarations from a file.
    const std::string docs[] = {
        "<?xml version='1.0'?>\n<!DOCTYPE qor_data [<!ENTITY x SYSTEM 'file://" +
            dir / "secret.txt" + "'>]>\n<qor_data><string name='s'>[&x;]</string></qor_data>",
        "<?xml version='1.0'?>\n<!DOCTYPE qor_data SYSTEM '" + dir / "outside.dtd" +
            "'>\n<qor_data><string name='s'>[&leak;]</string></qor_data>",
        "<?xml version='1.0'?>\n<!DOCTYPE qor_data [<!ENTITY % p SYSTEM 'file://" +
            dir / "outside.dtd" +
            "'> %p;]>\n<qor_data><string name='s'>[&leak;]</string></qor_data>",
    };
    for (const std::string& doc : docs) {
        write_file(dir / "in.xml", doc);
        qor::dataSetInterface node;
        try {
            qor::load_xml(node, dir / "in.xml");
        } catch (const qor::FileError&) {
            continue; // refused: nothing was read either
        }
        EXPECT_EQ(got<std::string>(node, "s").find("SECRET"), std::string::npos) << doc;
    }
}

// ---- the loader on the document's tree, as it was before events ----

namespace tree_form {

using namespace xercesc;

// The number is passed in and not taken from this place, because it has to equal the line that the
// loader under test reports. The literals in the calls below are part of the comparison and must
// change together with that loader.
[[noreturn]] void fail(int line) { qor::raise<qor::FileError>("simpleNamedDataSet", line); }

// Two digits make one byte, so an odd length is an error: "C3" gives 12 * 16 + 3 = 195.
std::string from_hex(const std::string& text, int line) {
    if (text.size() % 2)
        fail(line);
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        auto digit = [&](char c) {
            const char* digits = "0123456789ABCDEFabcdef";
            const char* at = std::strchr(digits, c);
            // strchr also finds the NUL at the end of the digits, so a zero character has to be
            // refused separately.
            if (!c || !at)
                fail(line);
            int d = int(at - digits);
            // The small letters follow the capitals at places 16 to 21, and taking 6 away gives 10
            // to 15: "a" is at 16 and becomes 10.
            return d < 16 ? d : d - 6;
        };
        int high = digit(text[i]);
        out += char(high * 16 + digit(text[i + 1]));
    }
    return out;
}

// A missing attribute and an empty one both return an empty string; only present tells them apart.
std::string attribute(const DOMElement* e, const char* name, bool& present) {
    const DOMAttr* a = e->getAttributeNode(narrow_to_xml(name).c_str());
    present = a != nullptr;
    return a ? xml_to_narrow(a->getValue()) : std::string();
}

// Joins the text and CDATA pieces and passes over comments and processing instructions, so "a<!--
// c -->b" gives "ab". An element inside a value is an error.
std::string text_of(const DOMElement* e) {
    std::string out;
    for (DOMNode* n = e->getFirstChild(); n; n = n->getNextSibling()) {
        auto kind = n->getNodeType();
        if (kind == DOMNode::TEXT_NODE || kind == DOMNode::CDATA_SECTION_NODE)
            out += xml_to_narrow(n->getNodeValue());
        else if (kind == DOMNode::ELEMENT_NODE)
            fail(265);
    }
    return out;
}

// Blanks at both ends are cut, and what is left must be a number to its last character: "4x" stops
// at the x and fails, and so does a value out of range. from_chars takes no plus sign, so a
// leading one is stepped over, which makes " +42 " into 42. "+-4" keeps its plus and fails.
template <class T> T read_number(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    std::string t = first == std::string::npos
                        ? std::string()
                        : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    T value{};
    const char* begin = t.data();
    if (t.size() > 1 && t[0] == '+' && t[1] != '-')
        ++begin;
    auto r = std::from_chars(begin, t.data() + t.size(), value);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
        fail(290);
    return value;
}

// Visits the nodes in document order by child, sibling and parent links with a counter. It does
// not recurse, so a very deep document cannot exhaust the stack here. Children of the root are at
// depth 1, and only elements count: text just below the limit is allowed.
bool nested_deeper_than(const DOMNode* root, int limit) {
    int depth = 0;
    const DOMNode* n = root;
    for (;;) {
        if (const DOMNode* child = n->getFirstChild()) {
            n = child;
            ++depth;
        } else {
            // Climbs until a node has a next sibling or the root is reached. Stopping at the root
            // keeps the walk from going on to what follows it in the document.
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

// Calls itself once per level, so the depth must have been checked before. A node name that comes
// twice fills the same node, and an element name that comes twice keeps the last value. The order
// of the checks decides which error a document with several gets, so it matters for the
// comparison.
void read_children(const DOMElement* parent, qor::dataSetInterface& node) {
    for (DOMNode* n = parent->getFirstChild(); n; n = n->getNextSibling()) {
        if (n->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        const auto* e = static_cast<const DOMElement*>(n);
        std::string tag = xml_to_narrow(e->getTagName());
        bool named = false, hex_named = false, hex_value = false;
        std::string name = attribute(e, "name", named);
        std::string hex_name = attribute(e, "hexname", hex_named);
        // The hex form wins when both are given: hexname='4142' names the entry "AB" whatever name
        // says.
        if (hex_named)
            name = from_hex(hex_name, 302);
        // A slash would be taken as a path by the calls below and make further nodes.
        if ((!named && !hex_named) || name.empty() || name.find('/') != std::string::npos)
            fail(304);
        // Checked before the tag is looked at, so a wrong encoding is refused on nodes and numbers
        // too, although only strings use it.
        std::string encoding = attribute(e, "encoding", hex_value);
        if (hex_value && encoding != "hex")
            fail(307);
        if (tag == "node") {
            read_children(e, *node.node(name, true));
            continue;
        }
        qor::dataSetElement* element = node.element(name, true);
        // The same name may have come before with another type, and a set element takes only its
        // own type.
        element->clear();
        if (tag == "int")
            element->assign(qor::Entry<int>(read_number<int>(text_of(e))));
        else if (tag == "double")
            element->assign(qor::Entry<double>(read_number<double>(text_of(e))));
        else if (tag == "string") {
            std::string text = text_of(e);
            element->assign(qor::Entry<std::string>(hex_value ? from_hex(text, 322) : text));
        } else
            fail(324);
    }
}

void load_xml(qor::dataSetInterface& node, const std::string& path) {
    xml_reader reader;
    DOMElement* root = reader.load(path, "qor_data");
    bool versioned = false;
    // The version is optional, but if it is given it must be "1".
    std::string version = attribute(root, "version", versioned);
    if (versioned && version != "1")
        fail(338);
    // Has to come before read_children, which recurses. It comes after the version, so a document
    // that is wrong in both ways reports the version.
    if (nested_deeper_than(root, 256))
        fail(340);
    // Filled on the side and swapped in at the end, so an error on the way leaves the caller's
    // node unchanged.
    qor::dataSetInterface loaded;
    read_children(root, loaded);
    node.swap(loaded);
}

} // namespace tree_form

// The node's contents in the order of making, with types and the bits of doubles.
std::string dump(const qor::dataSetInterface& node) {
    std::string out;
    for (const auto& c : node.children()) {
        out += "[" + c.name + "]";
        if (c.node) {
            out += "{" + dump(*c.node) + "}";
        } else if (c.element->empty()) {
            out += "empty;";
        } else {
            void* value = c.element->cell()->access();
            // As the casts show, 1 is an int and 2 a double; the remaining type is read as a
            // string.
            switch (c.element->cell()->type->type_id()) {
            case 1:
                out += "i" + std::to_string(*static_cast<int*>(value)) + ";";
                break;
            case 2: {
                // The bits tell -0 from 0 and let NaN be compared, which printing or comparing the
                // value would not do reliably.
                std::uint64_t bits;
                std::memcpy(&bits, value, sizeof bits);
                out += "d" + std::to_string(bits) + ";";
                break;
            }
            default:
                out += "s" + *static_cast<std::string*>(value) + ";";
            }
        }
    }
    return out;
}

// The outcome of a load: the error's source and line, or the contents.
template <class Load> std::string outcome(Load load, const std::string& path) {
    qor::dataSetInterface node;
    // Shows what happened to the old contents: it must be there after an error and gone after a
    // good load, and the dump makes either visible.
    node.element("before", true)->assign(qor::Entry<int>(1));
    try {
        load(node, path);
    } catch (const qor::GenericError& e) {
        return std::string("error ") + e.file + ":" + std::to_string(e.line) + " " + dump(node);
    }
    return dump(node);
}

// The events give what the tree gave: every value, every error with its line,
// the first error of several as the tree's order of checks meets it. Hand-made
// documents for each rule, then random edits of them.
TEST(Daxo_DataSetXml, loads_as_the_tree_form_did) {
    temp_folder dir;
    // Lets content come from the DTD: a default name for strings, an entity with text and one that
    // holds a whole element.
    const std::string dtd = "<!DOCTYPE qor_data [<!ATTLIST string name CDATA 'dflt' "
                            "encoding CDATA #IMPLIED><!ENTITY t 'te&#38;xt'>"
                            "<!ENTITY el '<int name=\"from_entity\">3</int>'>]>";
    // Good documents are mixed with ones that break a rule. Some break two, such as version='2'
    // along with a bad int, to fix which error is reported first.
    std::vector<std::string> docs = {
        "<qor_data><int name='i'> +42 </int><double name='d'>-2.5e3</double>"
        "<string name='s'><![CDATA[<raw>]]> &#233;<!-- c --> tail<?pi x?></string></qor_data>",
        "<?xml version='1.0' encoding='UTF-8'?>\n<qor_data version='1'>\n  <node name='a'>\n"
        "    <node name='b'><int name='i'>1</int></node>\n    <int name='i'>2</int>\n"
        "  </node>\n  <node name='a'><double name='x'>1e-320</double></node>\n"
        "  <int name='i'>3</int><int name='i'>4</int>\n</qor_data>\n",
        "<QOR_Data><string hexname='4142' name='ignored' encoding='hex'>c3a9</string>"
        "<string name='e'></string><node name='empty'/></QOR_Data>",
        "<?xml version='1.0'?>" + dtd +
            "<qor_data><string>defaulted &t;</string>&el;<node name='n'>&el;</node></qor_data>",
        "<qor_data><string name='emoji'>\xF0\x9F\x98\x80 &#x1F600; caf\xC3\xA9</string>"
        "<string name='ws'>  \t\n  </string><double name='n'> nan </double></qor_data>",
        "<qor_data><int name='i'>4x</int><node name='n'><float name='f'/></node></qor_data>",
        "<qor_data><int name='i'>99999999999</int></qor_data>",
        "<qor_data><double name='d'>1e999</double><double name='e'>-0</double></qor_data>",
        "<qor_data><int name='i'>1<node name='n'/></int></qor_data>",
        "<qor_data><string name='s' encoding='hex'>F</string></qor_data>",
        "<qor_data><string name='s' encoding='base64'>AA</string></qor_data>",
        "<qor_data><string hexname='4' >x</string></qor_data>",
        "<qor_data><int name='a/b'>1</int></qor_data>",
        "<qor_data version='2'><int name='i'>x</int></qor_data>",
        "<other><int name='i'>x</int></other>",
        "<qor_data><int name='i'>1</int>",
        "<qor_data><int name='i'>x</int><int name='j'>1</int></qor_data junk>",
        "",
        "<qor_data><string name='s'>a</string></qor_data><!-- after --><?pi?>",
    };
    auto nested = [](int depth, const std::string& inner) {
        std::string text = "<qor_data>";
        for (int k = 0; k < depth; ++k)
            text += "<node name='n'>";
        text += inner;
        for (int k = 0; k < depth; ++k)
            text += "</node>";
        return text + "</qor_data>";
    };
    docs.push_back(nested(255, "<int name='i'>7</int>"));
    docs.push_back(nested(256, "<int name='i'>7</int>"));
    // The x is at level 257, so the depth error must win over the one for an element inside a
    // value.
    docs.push_back(nested(255, "<int name='i'><x/></int>")); // deep only inside a value
    // The bad int stands first in the text, but the tree form checks the depth of the whole
    // document before it reads a value, so the depth is what must be reported.
    docs.push_back("<qor_data><int name='i'>x</int>" + nested(300, "") + "</qor_data>");
    // Here the version is wrong as well, and it is checked before the depth.
    docs.push_back("<qor_data version='2'>" + nested(300, "") + "</qor_data>");

    int checked = 0;
    auto compare = [&](const std::string& doc, const std::string& what) {
        const std::string path = dir / "doc.xml";
        write_file(path, doc);
        // Both loaders read the same file, and the outcome holds either the contents or the error
        // with its line, so one comparison covers both.
        const std::string tree = outcome(tree_form::load_xml, path);
        const std::string events = outcome(qor::load_xml, path);
        EXPECT_EQ(events, tree) << what << "\n" << doc;
        ++checked;
    };
    for (const std::string& doc : docs)
        compare(doc, "hand-made");

    // Random edits: cuts, doubled pieces and markup put in at random places.
    const char* pieces[] = {"<node name='x'>", "</node>", "<int name='i'>", "</int>", "5",
                            "<string name='s'>", "</string>", "&amp;", "&t;", "&el;",
                            "<![CDATA[", "]]>", "<!--", "-->", "<?pi x?>", " hexname='41'",
                            " encoding='hex'", "<double name='d'>", "</double>", "\xC3\xA9",
                            "<x/>", " version='1'", "/", "'", "<", ">"};
    // A fixed seed, so the round number in a failure message leads to the same document again.
    std::mt19937 random(77);
    for (int round = 0; round < 1500; ++round) {
        std::string doc = docs[random() % docs.size()];
        // Leaves out the deeply nested documents: 255 levels at 22 characters each are already
        // 5610.
        if (doc.size() > 4000)
            continue;
        for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
            // The position may be the very end, where erasing does nothing and inserting appends.
            size_t at = doc.empty() ? 0 : random() % (doc.size() + 1);
            switch (random() % 3) {
            case 0:
                doc.erase(at, random() % 12);
                break;
            case 1:
                // Repeats up to 29 characters in place, which can double a tag or only part of
                // one.
                doc.insert(at, doc.substr(at, random() % 30));
                break;
            default:
                doc.insert(at, pieces[random() % std::size(pieces)]);
            }
        }
        compare(doc, "edit " + std::to_string(round));
    }
    // The long documents are skipped, so fewer than 1500 edits are compared. This makes sure that
    // the skipping does not eat up most of the test.
    EXPECT_GT(checked, 1000);
}

TEST(Daxo_DataSetXml, a_failed_save_leaves_the_previous_file) {
    temp_folder dir;
    const std::string path = dir / "p.xml";
    qor::dataSetInterface small;
    put(small, "a", 1);
    qor::save_xml(small, path);
    // A mode set by hand, so that it can be recognised after the file has been replaced.
    chmod(path.c_str(), 0640);
    const std::string before = read_file(path);

    // A write that fails half way: the file size limit stops it.
    qor::dataSetInterface big;
    // One MiB of text, far over the limit of 4096 bytes set below, so the write has to break off.
    put(big, "text", std::string(1 << 20, 'x'));
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process when the limit is passed. Ignored, it lets the write
    // fail with an error that save_xml can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit goes down. The hard one stays, so the old value can be set again without
    // special rights.
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    EXPECT_TRUE(throws<qor::FileError>([&] { qor::save_xml(big, path); }, "simpleNamedDataSet", 377,
                                       "File error!"));
    // The limit and the signal setting hold for the whole process, so both go back before anything
    // else is written.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read_file(path), before);

    // The replacement keeps the file's mode; no temporary file is left.
    qor::save_xml(big, path);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    // Only p.xml may be there, after one failed and two good saves.
    EXPECT_EQ(files, 1);

    // A folder that takes no new file (the root user writes anywhere).
    if (geteuid() != 0) {
        // The folder can still be read and searched but takes no new entry. The save therefore
        // fails at another line than the broken write above.
        chmod(dir.path().c_str(), 0500);
        EXPECT_TRUE(throws<qor::FileError>([&] { qor::save_xml(small, path); },
                                           "simpleNamedDataSet", 368, "File error!"));
        // Write permission comes back so that files in the folder can be made and removed again.
        chmod(dir.path().c_str(), 0700);
        qor::dataSetInterface back;
        qor::load_xml(back, path);
        // The file still holds the big text of the last good save, not the small set whose save
        // failed.
        EXPECT_EQ(got<std::string>(back, "text").size(), size_t(1) << 20);
    }
}

} // namespace
