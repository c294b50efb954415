#include "daxo/named_data_set.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

template <class T> void put(qor::dataSetInterface& node, const std::string& path, const T& value) {
    node.element(path, true)->assign(qor::EntryCRef<T>(value));
}

// The value at the path, which must hold a T.
template <class T> T got(qor::dataSetInterface& node, const std::string& path) {
    qor::dataSetElement* e = node.element(path, false);
    if (!e || e->empty()) {
        ADD_FAILURE() << "no value at " << path;
        return T();
    }
    EXPECT_EQ(e->cell()->type->type_id(), qor::QorTypeTraits<T>::qor_type->type_id()) << path;
    return *static_cast<const T*>(e->cell()->access());
}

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
    put(node, "doubles/nan", std::numeric_limits<double>::quiet_NaN());
    for (size_t i = 0; i < std::size(texts); ++i)
        put(node, "texts/t" + std::to_string(i), texts[i]);
    put(node, "odd name <&\">\t/x", std::string("named")); // a node "odd name..." and "x"
    put(node, std::string("\xE9t\xE9/v"), 5);
    node.node("empty/", true);
    node.element("unset", true); // holds nothing: not written

    const std::string path = dir / "set.xml";
    qor::save_xml(node, path);
    qor::dataSetInterface back;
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
        EXPECT_EQ(std::signbit(d), std::signbit(doubles[i])) << i;
    }
    EXPECT_TRUE(std::isnan(got<double>(back, "doubles/nan")));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(got<std::string>(back, "texts/t" + std::to_string(i)), texts[i]) << i;
    EXPECT_EQ(got<std::string>(back, "odd name <&\">\t/x"), "named");
    EXPECT_EQ(got<int>(back, std::string("\xE9t\xE9/v")), 5);

    // The order of making is kept.
    auto children = back.children();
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
    write_file(dir / "ok.xml", "<qor_data><int name='i'> +42 </int>\n<!-- note -->"
                               "<double name='d'>\n-2.5e3 </double>"
                               "<string name='s'><![CDATA[<raw>]]> &#233;</string></qor_data>");
    qor::dataSetInterface ok;
    qor::load_xml(ok, dir / "ok.xml");
    EXPECT_EQ(got<int>(ok, "i"), 42);
    EXPECT_EQ(got<double>(ok, "d"), -2500.0);
    EXPECT_EQ(got<std::string>(ok, "s"), "<raw> \xC3\xA9");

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
        EXPECT_EQ(got<int>(node, "kept"), 1) << text;
    }
    EXPECT_THROW(qor::load_xml(node, dir / "absent.xml"), qor::FileError);
    EXPECT_EQ(got<int>(node, "kept"), 1);
}

// Nodes nest up to 256 deep; deeper documents are refused before a tree is
// built (5,500 levels already overflowed the stack of the sanitizer build).
TEST(Daxo_DataSetXml, nesting_beyond_the_limit_is_refused) {
    temp_folder dir;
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
    for (int depth : {256, 100000}) {
        write_file(dir / "deeper.xml", nested(depth));
        EXPECT_THROW(qor::load_xml(node, dir / "deeper.xml"), qor::FileError) << depth;
    }
}

TEST(Daxo_DataSetXml, no_outside_file_is_loaded) {
    temp_folder dir;
    write_file(dir / "secret.txt", "SECRET");
    write_file(dir / "outside.dtd", "<!ENTITY leak \"SECRET\">");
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

TEST(Daxo_DataSetXml, a_failed_save_leaves_the_previous_file) {
    temp_folder dir;
    const std::string path = dir / "p.xml";
    qor::dataSetInterface small;
    put(small, "a", 1);
    qor::save_xml(small, path);
    chmod(path.c_str(), 0640);
    const std::string before = read_file(path);

    // A write that fails half way: the file size limit stops it.
    qor::dataSetInterface big;
    put(big, "text", std::string(1 << 20, 'x'));
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    EXPECT_TRUE(throws<qor::FileError>([&] { qor::save_xml(big, path); }, "simpleNamedDataSet", 377,
                                       "File error!"));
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
    EXPECT_EQ(files, 1);

    // A folder that takes no new file (the root user writes anywhere).
    if (geteuid() != 0) {
        chmod(dir.path().c_str(), 0500);
        EXPECT_TRUE(throws<qor::FileError>([&] { qor::save_xml(small, path); },
                                           "simpleNamedDataSet", 368, "File error!"));
        chmod(dir.path().c_str(), 0700);
        qor::dataSetInterface back;
        qor::load_xml(back, path);
        EXPECT_EQ(got<std::string>(back, "text").size(), size_t(1) << 20);
    }
}

} // namespace
