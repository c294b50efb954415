// The plug-in as libDaxo loads it, and the field I/O that goes through it.
#include "daxo/field_io.h"
#include "daxo/format_managers.h"
#include "gorsa_fixture.h"
#include "master_outline.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/plugin_3dio.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace gorsa_fixture;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

// The plug-ins are registered once, before the first test of the suite, because read_field and
// write_field find the format through them. Each test gets its own fixture object and with it a
// new folder.
class Gorsa_Io : public testing::Test {
  protected:
    static void SetUpTestSuite() { qor::register_plugins("*.3dio", nullptr); }
    temp_folder dir;
};

TEST_F(Gorsa_Io, three_records_in_order) {
    plg3dPlugInfo *record = varnok_test::checked_3dio_record("Gorsa");
    // Both assertions stop the test here, before a null record is used or the loop indexes past
    // the formats.
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->formats.size(), 3u);
    struct row {
        const char *extension;
        const char *description;
        bool flags[5];
        plg3d_write_function write;
        plg3d_read_function read;
    };
    const row rows[] = {{"fld", "Flowfield", {1, 0, 1, 1, 1}, write_fld, read_fld},
                        {"apt", "Geometry", {1, 0, 0, 1, 1}, write_apt, read_apt},
                        {"i3d", "Geometry&Field", {1, 0, 1, 0, 1}, write_apt, read_apt}};
    for (std::size_t k = 0; k < 3; ++k) {
        const plg3dFormatInfo &f = record->formats[k];
        SCOPED_TRACE(rows[k].extension);
        EXPECT_EQ(f.extension, rows[k].extension);
        EXPECT_EQ(f.description, rows[k].description);
        // The order has to match the flags in rows: structured, unstructured, values, can write,
        // can read.
        const bool flags[5] = {f.structured, f.unstructured, f.values, f.can_write, f.can_read};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(flags[i], rows[k].flags[i]) << i;
        // Both pointers must be set for i3d as well, although its can_write flag is 0.
        EXPECT_NE(f.write, nullptr);
        EXPECT_NE(f.read, nullptr);
    }
}

TEST_F(Gorsa_Io, i3d_is_read_as_apt_and_never_written) {
    varnok_test::write_file(dir / "x.i3d", " 1 2\n0 0 0\n1 0 0\n");
    qor::field_data<double> data;
    EXPECT_TRUE(read_field(data, dir / "x.i3d"));
    EXPECT_EQ(outline(data.master), "S 2x1: 0,0,0 1,0,0\n");
    // The refusal comes from the caller of the plug-in, "Plug3DIO", and before any file is
    // created.
    EXPECT_TRUE(throws<qor::FileError>([&] { write_field(data, dir / "y.i3d"); }, "Plug3DIO", 61,
                                       "File error!"));
    EXPECT_FALSE(std::filesystem::exists(dir / "y.i3d"));
}

// Every prefix and random byte changes of written files read or throw
// FileError, and every block read has a grid matching its nodes.
TEST_F(Gorsa_Io, cut_and_changed_files_read_or_fail_cleanly) {
    master_t m = mixed_master();
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    // Fixed numbers in one file and scientific in the other, so cuts and changes meet both forms.
    write_fld(dir / "g.fld", m, flow, features, 3, false);
    write_apt(dir / "g.apt", m, flow, features, 3, true);
    shown_messages quiet;
    std::mt19937 random(7);
    for (const char *name : {"g.fld", "g.apt"}) {
        SCOPED_TRACE(name);
        const std::string text = varnok_test::read_file(dir / name);
        const bool fld = std::string(name) == "g.fld";
        // Each attempt starts from an empty master. Only FileError is caught, so an exception of
        // another type fails the test.
        auto attempt = [&](const std::string &bytes) {
            varnok_test::write_file(dir / "t", bytes);
            master_t back;
            try {
                if (fld)
                    read_fld(dir / "t", back, flow, features);
                else
                    read_apt(dir / "t", back, flow, features);
            } catch (const qor::FileError &) {
            }
            for (int b = 0; b < back.blocks_number(); ++b) {
                qor::StructMesh *s = back.topologies[size_t(b)]->as_struct();
                // The null test comes first, as a block without a structured grid has no ni to
                // read. A failed assertion leaves only this lambda, and the next attempt still
                // runs.
                ASSERT_TRUE(s && s->ni * s->nj == back.nodes_number(b)) << bytes;
            }
        };
        // Runs from the empty file up to and including the whole one.
        for (std::size_t n = 0; n <= text.size(); ++n)
            attempt(text.substr(0, n));
        // These are characters that numbers and separators are made of, so many changed files
        // still parse for a while. The minus one keeps the closing zero byte out of the choice.
        const char bytes[] = " \n0123456789-+.eEx";
        for (int k = 0; k < 500; ++k) {
            std::string changed = text;
            // Three bytes are overwritten and the length stays the same; two changes may fall on
            // the same place.
            for (int c = 0; c < 3; ++c)
                changed[random() % changed.size()] = bytes[random() % (sizeof bytes - 1)];
            attempt(changed);
        }
    }
}

} // namespace
