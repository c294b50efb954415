#include "api/field_selection.h"
#include "daxo/field_data.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

struct family_entry {
    const char* name;
    bool shown;
};

struct visibility_case {
    const char* what;
    std::string label;
    std::vector<family_entry> families;
    bool visible;
    std::string label_after;
};

const visibility_case cases[] = {
    {"empty label, no families", "", {}, false, "*Base*"},
    {"empty label, base shown", "", {{"*Base*", true}}, true, "*Base*"},
    {"empty label, base hidden", "", {{"*Base*", false}}, false, "*Base*"},
    {"named family shown", "wing", {{"wing", true}, {"*Base*", false}}, true, "wing"},
    {"named family hidden", "wing", {{"wing", false}}, false, "wing"},
    {"names compare byte for byte", "wing", {{"Wing", true}}, false, "wing"},
    {"absent family", "tail", {{"wing", true}}, false, "tail"},
};

TEST(Api_FieldSelection, block_is_visible_reads_the_process_families) {
    auto& families = qor::get_field_data().families;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        families.clear();
        for (const auto& f : c.families)
            families[f.name].shown = f.shown;
        master_t m;
        m.set_nodes_number(1, 2);
        m.set_block_family(1, c.label);
        EXPECT_EQ(qor::block_is_visible(1, m), c.visible);
        EXPECT_EQ(m.block_family(1), c.label_after);
        EXPECT_EQ(families.size(), c.families.size()); // looked up, never inserted
        EXPECT_EQ(m.block_family(0), ""); // other blocks untouched
    }
    families.clear();
}

TEST(Api_FieldSelection, base_label_stays_and_blocks_outside_are_hidden) {
    auto& families = qor::get_field_data().families;
    families.clear();
    master_t m;
    m.set_nodes_number(0, 1);
    EXPECT_FALSE(qor::block_is_visible(0, m));
    families[qor::base_family_name()].shown = true;
    EXPECT_TRUE(qor::block_is_visible(0, m));
    EXPECT_EQ(m.block_family(0), "*Base*");
    EXPECT_FALSE(qor::block_is_visible(1, m));
    EXPECT_FALSE(qor::block_is_visible(-1, m));
    families.clear();
}

} // namespace
