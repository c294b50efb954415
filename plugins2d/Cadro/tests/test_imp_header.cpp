/*
 * Checks what the header parser makes of hand-written IMP headers. A table pairs header bodies
 * with either the error line expected or the function name, array paths and flow values that
 * should come out, and one test runs through it. Two further tests cover line endings and files
 * that are no usable header. The array files named in the headers are never created, so parsing
 * must succeed without them.
 */
#include "cadro/io_imp.h"
#include "imp_fixture.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace imp_fixture;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

// One header body and its outcome. With a nonzero line the read must throw, and the fields after
// it are not looked at.
struct header_case {
    const char* name;
    std::string body;
    int line; // 0: read
    std::string function = "";
    std::string data = ""; // relative to the header's folder; "" for none
    std::string bkgr = "";
    double mach = 0, alpha = 0, beta = 0;
};

// These two must stay above the table: strings at this level are built in the order of their
// definitions, and the table copies them.
const std::string pressure = field("Pressure", "a_files/Pressure");
const std::string bkgr = field("Bkgr", "a_files/Bkgr");

// The expected lines group the failures: 54 for a size that is missing, unreadable or outside 1 to
// 16000, 63 when no function name is left, and 48 for an href that leaves the folder. Bkgr, ROI
// and Mask don't count as functions, and of several others the last wins, so "A B" gives B.
// Without AmbientFlow all flow values are 0, but an AmbientFlow that lacks Mach gives Mach 1.
const header_case cases[] = {
    {"Pressure and Bkgr",
     sizes(4, 2) + "<FunctionsNamesList> Pressure Bkgr</FunctionsNamesList>" + pressure + bkgr, 0,
     "Pressure", "a_files/Pressure", "a_files/Bkgr"},
    {"Bkgr alone", sizes(4, 2) + "<FunctionsNamesList> Bkgr </FunctionsNamesList>" + bkgr, 63},
    {"empty names list", sizes(4, 2) + "<FunctionsNamesList></FunctionsNamesList>", 63},
    {"A and B selects B",
     sizes(4, 2) + "<FunctionsNamesList>A B</FunctionsNamesList>" + field("A", "a_files/A") +
         field("B", "a_files/B"),
     0, "B", "a_files/B"},
    {"ROI and Mask are passed over",
     sizes(4, 2) + "<FunctionsNamesList>P ROI Mask</FunctionsNamesList>", 0, "P"},
    {"ISize 0", sizes(0, 2) + "<FunctionsNamesList>P</FunctionsNamesList>", 54},
    {"ISize 16001", sizes(16001, 2) + "<FunctionsNamesList>P</FunctionsNamesList>", 54},
    {"JSize unreadable",
     "<ISize>4</ISize><JSize>many</JSize><FunctionsNamesList>P</FunctionsNamesList>", 54},
    {"JSize absent", "<ISize>4</ISize><FunctionsNamesList>P</FunctionsNamesList>", 54},
    {"ISize 16000", sizes(16000, 1) + "<FunctionsNamesList>P</FunctionsNamesList>", 0, "P"},
    {"field without Array",
     sizes(4, 2) + "<FunctionsNamesList>P</FunctionsNamesList><Field id=\"P\"/>", 0, "P"},
    {"Array without href",
     sizes(4, 2) + "<FunctionsNamesList>P</FunctionsNamesList>"
                   "<Field id=\"P\"><Array xml:link=\"simple\"/></Field>",
     0, "P"},
    {"tags and ids without case",
     sizes(4, 2) + "<functionsnameslist>Pressure</functionsnameslist>"
                   "<FIELD id=\"PRESSURE\"><array href=\"a_files/Pressure\"/></FIELD>",
     0, "Pressure", "a_files/Pressure"},
    {"href climbing back in",
     sizes(4, 2) + "<FunctionsNamesList>P</FunctionsNamesList>" +
         field("P", "a_files/../a_files/./P"),
     0, "P", "a_files/../a_files/./P"},
    {"AmbientFlow with only Alpha",
     sizes(4, 2) + "<FunctionsNamesList>P</FunctionsNamesList>"
                   "<AmbientFlow><Alpha>5</Alpha></AmbientFlow>",
     0, "P", "", "", 1.0, 5, 0},
    {"AmbientFlow in full",
     sizes(4, 2) +
         "<FunctionsNamesList>P</FunctionsNamesList>"
         "<AmbientFlow><Mach>0.8</Mach><Alpha>-2.5</Alpha><Beta>1e-3</Beta></AmbientFlow>",
     0, "P", "", "", 0.8, -2.5, 0.001},
    // Array references never leave the header's folder.
    {"absolute href",
     sizes(4, 2) + "<FunctionsNamesList>P</FunctionsNamesList>" + field("P", "/etc/P"), 48},
    {"parent href", sizes(4, 2) + "<FunctionsNamesList>P</FunctionsNamesList>" + field("P", "../x"),
     48},
    {"climbing out",
     sizes(4, 2) + "<FunctionsNamesList>P</FunctionsNamesList>" + field("P", "a_files/../../x"),
     48},
    {"backslashes climbing out",
     sizes(4, 2) + "<FunctionsNamesList>P</FunctionsNamesList>" + field("P", "a_files\\..\\..\\x"),
     48},
    {"drive letter",
     sizes(4, 2) + "<FunctionsNamesList>P</FunctionsNamesList>" + field("P", "C:/x/P"), 48},
    {"background outside",
     sizes(4, 2) + "<FunctionsNamesList>P Bkgr</FunctionsNamesList>" + field("P", "a_files/P") +
         field("Bkgr", "../Bkgr"),
     48},
};

TEST(Cadro_ImpHeader, read_table) {
    temp_folder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows reuse one file name, and each write replaces the header of the row before.
        write_file(dir / "a.imp", header(c.body));
        // Fresh for every row, so flow values can't carry over from an earlier header.
        qor::file_info info;
        // Rows that must fail are done after the throw, since there is no header to compare.
        if (c.line) {
            EXPECT_TRUE(throws<qor::FileError>([&] { read_imp_header(dir / "a.imp", info); },
                                               "io_imp", c.line, "File error!"));
            continue;
        }
        imp_header h = read_imp_header(dir / "a.imp", info);
        EXPECT_EQ(h.function, c.function);
        // A path is the header's folder followed by the href as written. Dots that stay inside the
        // folder are kept, so "a_files/../a_files/./P" comes back unshortened, and an array that
        // isn't named gives "".
        EXPECT_EQ(h.data_path, c.data.empty() ? "" : dir / c.data);
        EXPECT_EQ(h.bkgr_path, c.bkgr.empty() ? "" : dir / c.bkgr);
        EXPECT_DOUBLE_EQ(info.mach, c.mach);
        EXPECT_DOUBLE_EQ(info.alpha, c.alpha);
        EXPECT_DOUBLE_EQ(info.beta, c.beta);
        EXPECT_EQ(info.name, dir / "a.imp");
    }
}

TEST(Cadro_ImpHeader, crlf_header_reads_the_same) {
    temp_folder dir;
    std::string text =
        header(sizes(640, 480) + "<FunctionsNamesList> Pressure Bkgr</FunctionsNamesList>\n" +
               pressure + bkgr + "<AmbientFlow><Mach>0.8</Mach></AmbientFlow>\n");
    std::string crlf;
    // Turns every line feed into a carriage return and line feed and copies the other characters
    // as they are.
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    write_file(dir / "a.imp", crlf);
    qor::file_info info;
    imp_header h = read_imp_header(dir / "a.imp", info);
    // Width and height are checked here; the table compares neither. Being unequal, they would
    // also show a swap.
    EXPECT_EQ(h.width, 640);
    EXPECT_EQ(h.height, 480);
    EXPECT_EQ(h.function, "Pressure");
    EXPECT_EQ(h.data_path, dir / "a_files/Pressure");
    EXPECT_EQ(h.bkgr_path, dir / "a_files/Bkgr");
    EXPECT_DOUBLE_EQ(info.mach, 0.8);
}

TEST(Cadro_ImpHeader, unreadable_files) {
    temp_folder dir;
    qor::file_info info;
    // A file that does not exist has an error line of its own, 39, apart from the 48 of a file
    // that is there but can't be used.
    EXPECT_TRUE(throws<qor::FileError>([&] { read_imp_header(dir / "none.imp", info); }, "io_imp",
                                       39, "File error!"));
    // The root element is never closed, so the text is not well-formed XML.
    write_file(dir / "bad.imp", "<ObjectImage><ISize>4</ISize>");
    EXPECT_TRUE(throws<qor::FileError>([&] { read_imp_header(dir / "bad.imp", info); }, "io_imp",
                                       48, "File error!"));
    // Well-formed XML, but with a root other than ObjectImage, which must be refused as well.
    write_file(dir / "other.imp", "<?xml version=\"1.0\"?><ObjectMarkers/>");
    EXPECT_TRUE(throws<qor::FileError>([&] { read_imp_header(dir / "other.imp", info); }, "io_imp",
                                       48, "File error!"));
}

} // namespace
