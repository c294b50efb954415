/*
 * Feeds small documents to read_field_xml and compares the resulting master as outline text. The
 * first test covers accepted files and the defaults of flow and features, the second the error
 * number of each refused block and what stays in the master after it. The last cuts and alters a
 * valid file and checks that whatever blocks remain are usable. They share doc for the root
 * element, tri_block as a valid block, and read_text, which goes through a real file.
 */
#include "daxo/messages.h"
#include "field_fixture.h"
#include "master_outline.h"
#include "tolk/io_tolk.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace field_fixture;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

std::string doc(const std::string &body) {
    return "<?xml version=\"1.0\"?>\n<ObjectXYZ>\n" + body + "</ObjectXYZ>\n";
}

// A complete block of one triangle without a Function, so a listed field has no data in it.
const std::string tri_block =
    "<BlockXYZ><NodesNumber>3</NodesNumber><Nodes>0 0 0 1 0 0 0 1 0</Nodes>"
    "<Topology><UnStructMesh><FacesSize>3</FacesSize><FacesNumber>1"
    "</FacesNumber><FacesIndexes>0 1 2</FacesIndexes></UnStructMesh>"
    "</Topology></BlockXYZ>\n";

// Kept apart from the read, so a test can preset values before it and look at the state after an
// exception.
struct read_result {
    master_t master;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
};

// The stream is a temporary, closed at the end of its statement, so the bytes are in the file
// before the first read. With times above 1 the same r is filled again and the blocks add up.
void read_text(const std::string &text, read_result &r, int times = 1) {
    temp_folder dir;
    std::ofstream(dir / "f.xyz", std::ios::binary) << text;
    for (int k = 0; k < times; ++k)
        read_field_xml(dir / "f.xyz", r.master, r.flow, r.features);
}

TEST(Tolk_ReadFieldXml, rules) {
    struct row {
        const char *name;
        std::string text;
        const char *outline;
        int times;
    };
    // In the second row the field listed twice comes out once, under the list's p, and the numbers
    // beyond the first node are ignored. Its missing JSize makes the grid 1x0. In the last row the
    // list's wind and on come back as one field, while solo is known only from its id; a dash
    // marks a block without data.
    const std::vector<row> rows = {
        {"internal name listed",
         "<FunctionsNamesList>$_N</FunctionsNamesList><BlockXYZ><NodesNumber>1</NodesNumber>"
         "<Nodes>1 2 3</Nodes><Function id=\"$_N\">7</Function><Topology><StructMesh><ISize>1"
         "</ISize><JSize>1</JSize></StructMesh></Topology></BlockXYZ>\n",
         "S 1x1: 1,2,3\n_$_N: 7\n", 1},
        {"listed twice, id in other case",
         "<FunctionsNamesList>p p</FunctionsNamesList><BlockXYZ><NodesNumber>1</NodesNumber>"
         "<Nodes>1 2 3 4 5</Nodes><Function id=\"P\">7 8</Function><Topology><StructMesh>"
         "<ISize>1</ISize></StructMesh></Topology></BlockXYZ>\n",
         "S 1x0: 1,2,3\np: 7\n", 1},
        {"lower-case block skipped, inner elements without case",
         "<blockxyz><NodesNumber>1</NodesNumber></blockxyz><BlockXYZ><NODESNUMBER>1</NODESNUMBER>"
         "<nodes>4 5 6</nodes><topology><structmesh><isize>1</isize><jsize>1</jsize></structmesh>"
         "</topology></BlockXYZ>\n",
         "S 1x1: 4,5,6\n", 1},
        {"no NodesNumber", "<BlockXYZ><Nodes/><Topology><StructMesh/></Topology></BlockXYZ>\n",
         "S 0x0:\n", 1},
        {"read twice", "<FunctionsNamesList>q</FunctionsNamesList>" + tri_block, "", 2},
        {"name with a blank, one field without list",
         "<FunctionsNamesList>Cp wind on</FunctionsNamesList><BlockXYZ><NodesNumber>1"
         "</NodesNumber><Nodes>1 2 3</Nodes><Function id=\"Cp\">1</Function><Function "
         "id=\"wind on\">2</Function><Topology><StructMesh><ISize>1</ISize><JSize>1</JSize>"
         "</StructMesh></Topology></BlockXYZ><BlockXYZ><NodesNumber>1</NodesNumber><Nodes>1 2 3"
         "</Nodes><Function "
         "id=\"solo\">3</Function><Topology><StructMesh/></Topology></BlockXYZ>\n",
         "S 1x1: 1,2,3\nS 0x0: 1,2,3\nCp: 1 -\nwind on: 2 -\nsolo: - 3\n", 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        read_result result;
        read_text(doc(r.text), result, r.times);
        // The row read twice leaves its outline empty, since the expected text is given here: two
        // equal blocks, and one field q rather than two.
        if (r.times == 2)
            EXPECT_EQ(outline(result.master), "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\n"
                                              "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\nq: - -\n");
        else
            EXPECT_EQ(outline(result.master), r.outline);
    }

    // The same r serves both reads below, so the first shows what is kept and the second what is
    // replaced.
    read_result r;
    r.features.Focus = V(9, 9, 9);
    read_text(doc("<AmbientFlow><PressureUnit>kPa</PressureUnit></AmbientFlow>"
                  "<GeometryFeatures><Focus>1 2</Focus></GeometryFeatures>"),
              r);
    EXPECT_EQ(r.flow.PressureUnit, "kPa");
    EXPECT_EQ(r.flow.Pressure, 1.0);
    EXPECT_EQ(r.flow.Mach, 1.0);
    EXPECT_EQ(r.flow.Alpha, 0);
    EXPECT_EQ(r.flow.Beta, 0);
    // Two words are no point, so the preset Focus stays, although the missing LengthUnit beside it
    // takes its default.
    EXPECT_EQ(r.features.Focus, V(9, 9, 9));
    EXPECT_EQ(r.features.LengthUnit, "m");
    read_text(doc("<GeometryFeatures><Focus>1 2 3</Focus><SpecificLength>0.5</SpecificLength>"
                  "</GeometryFeatures>"),
              r);
    EXPECT_EQ(r.features.Focus, V(1, 2, 3));
    EXPECT_EQ(r.features.SpecificLength, 0.5);
    EXPECT_EQ(r.features.AverageChord, 1.0);
}

TEST(Tolk_ReadFieldXml, a_failing_block_goes_and_the_rest_stays) {
    const std::string good = tri_block;
    auto block = [](const std::string &inner) { return "<BlockXYZ>" + inner + "</BlockXYZ>\n"; };
    // A valid grid for one node, so that the rows using it fail by their nodes or values and not
    // by the topology.
    const std::string grid = "<Topology><StructMesh><ISize>1</ISize><JSize>1</JSize>"
                             "</StructMesh></Topology>";
    struct row {
        const char *name;
        std::string block;
        // The number the FileError must carry, which tells the failed check apart.
        int line;
    };
    // Some texts are just long enough to pass the length check and fail in the scan: two nodes
    // need 6 numbers or 11 characters, and "1 2 3 4 5 x" has 11. The count of 2000000000 would
    // need 11999999999 characters and is refused before memory is taken. A corner is tried on both
    // sides of its range, with -1 and with 3 for 3 nodes.
    const std::vector<row> rows = {
        {"no Nodes", block("<NodesNumber>1</NodesNumber>" + grid), 56},
        {"short Nodes", block("<NodesNumber>2</NodesNumber><Nodes>1 2 3 4 5 x</Nodes>" + grid), 62},
        {"short Function",
         block("<NodesNumber>1</NodesNumber><Nodes>1 2 3</Nodes>"
               "<Function id=\"q\">x</Function>" +
               grid),
         85},
        {"no Topology", block("<NodesNumber>1</NodesNumber><Nodes>1 2 3</Nodes>"), 96},
        {"no FacesIndexes",
         block("<NodesNumber>1</NodesNumber><Nodes>1 2 3</Nodes><Topology>"
               "<UnStructMesh><FacesSize>3</FacesSize></UnStructMesh>"
               "</Topology>"),
         119},
        {"scattered on a line",
         block("<NodesNumber>3</NodesNumber><Nodes>0 0 0 1 1 1 2 2 2"
               "</Nodes><Topology><Scattering/></Topology>"),
         149},
        {"empty Topology", block("<NodesNumber>1</NodesNumber><Nodes>1 2 3</Nodes><Topology/>"),
         153},
        {"hostile NodesNumber",
         block("<NodesNumber>2000000000</NodesNumber><Nodes>1 2 3</Nodes>" + grid), 62},
        {"negative NodesNumber", block("<NodesNumber>-1</NodesNumber><Nodes/>" + grid), 57},
        {"grid above the nodes",
         block("<NodesNumber>1</NodesNumber><Nodes>1 2 3</Nodes>"
               "<Topology><StructMesh><ISize>2</ISize><JSize>1</JSize>"
               "</StructMesh></Topology>"),
         100},
        {"FacesSize 5",
         block("<NodesNumber>1</NodesNumber><Nodes>1 2 3</Nodes><Topology>"
               "<UnStructMesh><FacesSize>5</FacesSize><FacesIndexes/>"
               "</UnStructMesh></Topology>"),
         110},
        {"corner -1",
         block("<NodesNumber>3</NodesNumber><Nodes>0 0 0 1 0 0 0 1 0</Nodes>"
               "<Topology><UnStructMesh><FacesSize>3</FacesSize><FacesNumber>1"
               "</FacesNumber><FacesIndexes>0 1 -1</FacesIndexes></UnStructMesh>"
               "</Topology>"),
         122},
        {"corner n",
         block("<NodesNumber>3</NodesNumber><Nodes>0 0 0 1 0 0 0 1 0</Nodes>"
               "<Topology><UnStructMesh><FacesSize>3</FacesSize><FacesNumber>1"
               "</FacesNumber><FacesIndexes>0 1 3</FacesIndexes></UnStructMesh>"
               "</Topology>"),
         122},
        {"short FacesIndexes",
         block("<NodesNumber>3</NodesNumber><Nodes>0 0 0 1 0 0 0 1 0</Nodes>"
               "<Topology><UnStructMesh><FacesSize>3</FacesSize><FacesNumber>"
               "2</FacesNumber><FacesIndexes>0 1 2 0 1 x</FacesIndexes>"
               "</UnStructMesh></Topology>"),
         120},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        read_result result;
        result.flow.Mach = 0.3;
        // Receives the message that the scattered row sends before it fails. The hook is global,
        // so it is taken off again after the read.
        qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
        EXPECT_TRUE(throws<qor::FileError>(
            [&] {
                // The bad block stands between two good ones, which shows that the first is kept
                // and the third is never reached.
                read_text(doc("<FunctionsNamesList>q</FunctionsNamesList>" + good + r.block + good +
                              "<AmbientFlow><Mach>0.9</Mach></AmbientFlow>"),
                          result);
            },
            "field_io", r.line, "File error!"));
        qor::set_message_hook(nullptr);
        // One block is left, and q exists without data because fields are made before the blocks
        // are read.
        EXPECT_EQ(outline(result.master), "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\nq: -\n");
        // AmbientFlow is read after the blocks, so the preset 0.3 outlives the exception.
        EXPECT_EQ(result.flow.Mach, 0.3);
    }

    read_result result;
    // These two errors come from the loader, not from the block checks: first a root with another
    // name, then a root that is never closed.
    EXPECT_TRUE(
        throws<qor::FileError>([&] { read_text("<x/>", result); }, "ioDOM", 200, "File error!"));
    EXPECT_TRUE(throws<qor::FileError>([&] { read_text("<ObjectXYZ>", result); }, "ioDOM", 189,
                                       "File error!"));
}

// Every prefix and random byte changes of a file read or throw FileError, and
// every block read has a topology within its nodes.
TEST(Tolk_ReadFieldXml, cut_and_changed_files_read_or_fail_cleanly) {
    // Holds an unstructured, a scattered and a structured block, so that the changes can reach the
    // three ways of making a topology.
    const std::string text =
        doc("<FunctionsNamesList>q</FunctionsNamesList>" + tri_block +
            "<BlockXYZ><NodesNumber>4</NodesNumber><Nodes>0 0 2 1 0 2 0 1 2 1 1 2.5</Nodes>"
            "<Function id=\"q\">1 2 3 4</Function><Topology><Scattering/></Topology></BlockXYZ>"
            "<BlockXYZ><NodesNumber>4</NodesNumber><Nodes>0 0 0 1 0 0 0 1 0 1 1 0</Nodes>"
            "<Topology><StructMesh><ISize>2</ISize><JSize>2</JSize></StructMesh></Topology>"
            "</BlockXYZ>");
    qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
    auto attempt = [&](const std::string &bytes) {
        read_result r;
        // Only FileError is accepted; another exception would leave the lambda and fail the test.
        // The checks below run after a failure too, since the blocks read before it stay.
        try {
            read_text(bytes, r);
        } catch (const qor::FileError &) {
        }
        for (int b = 0; b < r.master.blocks_number(); ++b) {
            qor::TopologyBase *t = r.master.topologies[size_t(b)];
            // A failed ASSERT returns from this lambda only, so the loops below go on with the
            // next text.
            ASSERT_NE(t, nullptr);
            // Gives null for a mesh of another kind, whose size is not checked here.
            if (qor::UnstructMeshBase *u = t->as_unstruct()) {
                const auto [count, corners] = u->size();
                for (int e = 0; e < count; ++e)
                    for (int c = 0; c < corners; ++c)
                        ASSERT_TRUE(u->index(e, c) >= 0 &&
                                    u->index(e, c) < r.master.nodes_number(b));
            }
        }
    };
    // Tries the lengths 0, 7, 14 and so on, beginning with an empty file.
    for (std::size_t n = 0; n <= text.size(); n += 7)
        attempt(text.substr(0, n));
    // The fixed seed gives the same changes in every run, so a failure can be repeated.
    std::mt19937 random(3);
    // Characters of markup and numbers, so a change can break a tag as well as alter a count or an
    // index. The 1 taken from sizeof below leaves out the closing zero.
    const char bytes[] = " <>/0123456789-.eE";
    for (int k = 0; k < 200; ++k) {
        std::string changed = text;
        for (int c = 0; c < 2; ++c)
            changed[random() % changed.size()] = bytes[random() % (sizeof bytes - 1)];
        attempt(changed);
    }
    qor::set_message_hook(nullptr);
}

} // namespace
