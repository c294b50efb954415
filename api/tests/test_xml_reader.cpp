/*
 * Checks xml_reader and its helpers on small documents written to a temporary folder. A test loads
 * a file by its expected root tag, then queries the children of the returned root through the
 * lookup functions. Failed loads raise qor::FileError, whose line number tells the cause: 200 for
 * a different root, 189 for a document that could not be parsed. The last tests compare the string
 * conversions with those of Xerces.
 */
#include "api/generic_error.h"
#include "api/xml_reader.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

namespace {

using varnok_test::temp_folder;
using varnok_test::write_file;

// Returns the line carried by the FileError, or 0 when the load succeeds. Exceptions of other
// types pass through and fail the test.
int load_error_line(xml_reader& reader, const std::string& path, const std::string& tag) {
    try {
        reader.load(path, tag);
    } catch (const qor::FileError& e) {
        EXPECT_STREQ(e.file, "ioDOM");
        EXPECT_STREQ(e.what, "File error!");
        return e.line;
    }
    return 0;
}

TEST(Api_XmlReader, root_found_without_case_after_a_comment_and_reader_reused) {
    temp_folder dir;
    write_file(dir / "m.xml", "<?xml version=\"1.0\"?>\n<!-- written by hand -->\n"
                              "<ObjectMarkers><LengthUnit>mm</LengthUnit></ObjectMarkers>");
    write_file(dir / "other.xml", "<Other/>");
    xml_reader reader;
    // The failed load comes first on purpose: the same reader must still load the next file.
    EXPECT_EQ(load_error_line(reader, dir / "other.xml", "objectmarkers"), 200);
    auto* root = reader.load(dir / "m.xml", "objectmarkers");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(xml_text_or_default(root, "lengthunit", "", "m"), "mm");
}

TEST(Api_XmlReader, unclosed_element_is_reported_once_then_raises) {
    temp_folder dir;
    std::string path = dir / "bad.xml";
    write_file(path, "<root>\n<a>1</a>\n<b>\n</root>\n");
    // Must exist before the load, or the report would not be captured.
    varnok_test::log_capture log;
    xml_reader reader;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_error_line(reader, path, "root"), 189);
    std::string err = testing::internal::GetCapturedStderr();
    auto reports = log.texts(4);
    ASSERT_EQ(reports.size(), 1u);
    // Finding the text at position 0 with rfind(..., 0) is a test for a prefix.
    EXPECT_EQ(reports[0].rfind("Fatal Error at file \"", 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find(path + "\" line 4\ncolumn "), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(" Message: "), std::string::npos);
    EXPECT_EQ(err.rfind("Fatal Error at file \"", 0), 0u) << err;
    // The two reports differ in layout: stderr has commas and one line for the position, while the
    // log text above breaks the line before "column".
    EXPECT_NE(err.find("\", line 4, column "), std::string::npos) << err;
    EXPECT_NE(err.find("\n   Message: "), std::string::npos);
    EXPECT_TRUE(log.contains("File error! in:ioDOM:189", 2));
}

TEST(Api_XmlReader, external_dtds_and_entities_are_never_read) {
    temp_folder dir;
    write_file(dir / "secret.txt", "TOPSECRET");
    // The text of this file must not turn up in the loaded document, whether it is reached through
    // this DTD or through the entity declared in the document itself.
    write_file(dir / "evil.dtd", "<!ENTITY leak SYSTEM \"file://" + dir.path() + "/secret.txt\">");
    std::string path = dir / "x.xml";
    write_file(path, "<?xml version=\"1.0\"?>\n"
                     "<!DOCTYPE root SYSTEM \"evil.dtd\" [\n"
                     "  <!ENTITY xxe SYSTEM \"file://" + dir.path() + "/secret.txt\">\n"
                     "  <!ENTITY web SYSTEM \"http://127.0.0.1:9/x\">\n"
                     "]>\n<root><a>&xxe;</a><b>&web;</b><c>plain</c></root>");
    xml_reader reader;
    xercesc::DOMElement* root = nullptr;
    // A load that throws leaves root null, and the assertion below then fails: the document must
    // load, just without its external parts.
    try {
        root = reader.load(path, "root");
    } catch (const qor::FileError&) {
    }
    ASSERT_NE(root, nullptr);
    for (const char* tag : {"a", "b", "c"})
        EXPECT_EQ(xml_text_or_default(root, tag, "", "").find("TOPSECRET"), std::string::npos);
    // The plain sibling after the two entity references must still be read.
    EXPECT_EQ(xml_text_or_default(root, "c", "", ""), "plain");
}

TEST(Api_XmlReader, entity_expansion_bomb_ends_in_file_error) {
    temp_folder dir;
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    std::string prev = "lol";
    // Each level names the previous one ten times, so lol9 stands for 10^9 copies of a
    // three-letter text, about 3 GB from a tiny file. The load has to stop with an error instead
    // of expanding it.
    for (int i = 1; i <= 9; ++i) {
        std::string name = "lol" + std::to_string(i);
        doc += "<!ENTITY " + name + " \"";
        for (int k = 0; k < 10; ++k)
            doc += "&" + prev + ";";
        doc += "\">\n";
        prev = name;
    }
    doc += "]>\n<lolz>&lol9;</lolz>";
    write_file(dir / "bomb.xml", doc);
    xml_reader reader;
    // Captured only to keep the parser's report out of the test output; its text is not compared.
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_error_line(reader, dir / "bomb.xml", "lolz"), 189);
    testing::internal::GetCapturedStderr();
}

TEST(Api_XmlReader, child_lookups) {
    temp_folder dir;
    std::string long_text(150, 'w');
    write_file(dir / "f.xml", "<Field>\n"
                              "  <Function id=\"y\">other</Function>\n"
                              "  <Function name=\"Cp\">named</Function>\n"
                              "  <Function id=\"x\">\n 1.5  2\n 3 </Function>\n"
                              "  <Long>" + long_text + "</Long>\n"
                              "  <Count>42</Count>\n"
                              "  <Empty/>\n"
                              "</Field>");
    xml_reader reader;
    auto* root = reader.load(dir / "f.xml", "field");
    // The third argument selects by the id attribute, ignoring case: "X" finds the child with id
    // "x", though it is the third Function.
    auto* x = find_xml_child(root, "function", "X");
    ASSERT_NE(x, nullptr);
    // An empty id accepts the first child with the tag, here the one with id "y".
    EXPECT_EQ(find_xml_child(root, "FUNCTION", ""), find_xml_child(root, "function", "y"));
    EXPECT_EQ(find_xml_child(root, "function", "cp"), nullptr); // no id attribute: no match
    EXPECT_NE(find_xml_child_named(root, "function", "CP"), nullptr);

    // The old entry shows that the list is replaced, not appended to. Runs of blanks and line
    // breaks separate the items, and an absent child leaves the list empty.
    std::vector<std::string> list{"stale"};
    read_xml_list(root, "function", "x", list);
    EXPECT_EQ(list, (std::vector<std::string>{"1.5", "2", "3"}));
    read_xml_list(root, "absent", "", list);
    EXPECT_TRUE(list.empty());

    int length = 0;
    // The text belongs to the caller and must go back through XMLString::release. Its 150
    // characters must arrive uncut, with the length written to the last argument.
    char* text = xml_child_text(root, "long", "", length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), long_text);
    EXPECT_EQ(length, 150);
    xercesc::XMLString::release(&text);
    // An empty element and a missing one both give null, so there is nothing to release.
    EXPECT_EQ(xml_child_text(root, "empty", "", length), nullptr);
    EXPECT_EQ(xml_child_text(root, "absent", "", length), nullptr);

    EXPECT_EQ(xml_child_int(root, "count", "", 7), 42);
    EXPECT_EQ(xml_child_int(root, "absent", "", 7), 7);
    EXPECT_EQ(xml_text_or_default(root, "absent", "", "d"), "d");
}

TEST(Api_XmlReader, names_compare_whole) {
    std::string long_name(150, 'n');
    xml_string s(long_name.c_str());
    EXPECT_TRUE(s.equals((long_name).c_str()));
    // A prefix of 120 characters must not count as equal to the full 150.
    EXPECT_FALSE(s.equals((long_name.substr(0, 120)).c_str()));
    xml_string w(u"ObjectMarkers");
    EXPECT_TRUE(w.equals("objectmarkers"));
    EXPECT_TRUE(w.equals(u"OBJECTMARKERS"));
}

// ASCII texts are copied without a transcoder: on random texts of odd lengths,
// ASCII or not, both directions give what the UTF-8 transcoder gives.
TEST(Api_XmlReader, texts_convert_as_the_transcoder_converts) {
    // The first five pieces are ASCII, which the ascii rounds rely on when they pick by % 5. The
    // others include characters of two, three and four UTF-8 bytes. The surrogate pair is one
    // piece, so it is never split.
    const std::vector<std::u16string> pieces = {u"a", u"Z", u" ", u"0", u"\x7f", u"\x80",
                                                u"\xe9", u"\x4e2d", u"\xd83d\xde00", u";"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        std::u16string wide;
        const int length = int(random() % 40);
        const bool ascii = random() % 2;
        for (int i = 0; i < length; ++i)
            wide += pieces[random() % (ascii ? 5 : pieces.size())];
        xercesc::TranscodeToStr to(wide.c_str(), "UTF-8");
        // Copied with its explicit length, then used both as the expected narrow text and as the
        // input for the way back.
        const std::string narrow(reinterpret_cast<const char*>(to.str()), to.length());
        EXPECT_EQ(xml_to_narrow(wide.c_str()), narrow);
        xercesc::TranscodeFromStr from(reinterpret_cast<const XMLByte*>(narrow.data()),
                                       narrow.size(), "UTF-8");
        EXPECT_EQ(narrow_to_xml(narrow), std::u16string(from.str(), from.length()));
    }
    EXPECT_EQ(xml_to_narrow(nullptr), "");
}

} // namespace
