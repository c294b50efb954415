/*
 * Checks the limits, mean and deviation of a field against values worked out by hand. The fixture
 * spreads each field over shown, hidden, unlisted and empty blocks, so a result is right only if
 * the process-wide family map and the mark for missing values are both respected. That map is
 * filled before each test and emptied after it, because other tests share it.
 */
#include "api/field_master.h"
#include "daxo/field_data.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;

// Blocks: 0 "wing" shown, 1 "tail" hidden, 2 unnamed (the base family, shown),
// 3 "fin" absent from the families, 4 "wing" without nodes.
class Api_FieldStatistics : public ::testing::Test {
protected:
    master_t m;
    int p, q, r, flags;

    void SetUp() override {
        auto& families = qor::get_field_data().families;
        families.clear();
        families["wing"].shown = true;
        families["tail"].shown = false;
        families[qor::base_family_name()].shown = true;
        const int counts[] = {4, 2, 3, 1, 0};
        const char* labels[] = {"wing", "tail", "", "fin", "wing"};
        for (int b = 0; b < 5; ++b) {
            m.set_nodes_number(b, counts[b]);
            m.set_block_family(b, labels[b]);
        }
        // Only blocks 0 and 2 are shown, and values of -1e10 or below count as missing, so "p"
        // comes down to 1, 2, 5, 3, 4. The 100, -100 and 1000 on the other blocks would widen the
        // limits if they slipped in.
        p = add("p", {{1, 2, -1e10, 5}, {100, -100}, {3, -2e10, 4}, {1000}});
        q = add("q", {{-5e9, 2, 2, 2}});
        r = add("r", {{-1e10, -2e10, -1e10, -1e11}, {7, 8}});
        auto* f = m.add_bool_field();
        flags = int(m.fields.size()) - 1;
        m.allocate_field_block(flags, 0);
        bool values[] = {true, false, true, true};
        std::copy(values, values + 4, f->blocks[0].data);
    }
    void TearDown() override { qor::get_field_data().families.clear(); }

    // Each inner list fills the block of the same index and must not be longer than its node
    // count, as std::copy doesn't check. Blocks past the last list stay without data.
    int add(const char* name, std::vector<std::vector<double>> blocks) {
        auto* f = m.add_double_field();
        f->set_name(name);
        int k = int(m.fields.size()) - 1;
        for (size_t b = 0; b < blocks.size(); ++b) {
            m.allocate_field_block(k, int(b));
            std::copy(blocks[b].begin(), blocks[b].end(), f->blocks[int(b)].data);
        }
        return k;
    }
};

TEST_F(Api_FieldStatistics, limits_count_visible_blocks_and_skip_no_values) {
    double lo = 0, hi = 0;
    ASSERT_TRUE(m.function_limits(p, lo, hi));
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(m.block_family(2), "*Base*");
    ASSERT_TRUE(m.function_limits(q, lo, hi));
    EXPECT_EQ(lo, -5e9);
    EXPECT_EQ(hi, 2);
    ASSERT_TRUE(m.function_limits(r, lo, hi));
    EXPECT_EQ(lo, 1e32);
    EXPECT_EQ(hi, -1e32);
    ASSERT_TRUE(m.function_limits(flags, lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);

    for (int bad : {-1, int(m.fields.size())}) {
        lo = 11, hi = 12;
        EXPECT_FALSE(m.function_limits(bad, lo, hi));
        EXPECT_EQ(lo, 11);
        EXPECT_EQ(hi, 12);
        EXPECT_EQ(m.function_mean(bad), -DBL_MAX);
        EXPECT_EQ(m.function_deviation(bad), -DBL_MAX);
    }
}

TEST_F(Api_FieldStatistics, mean_and_deviation_by_hand) {
    // p: 1, 2, 5, 3, 4 -> mean 3, deviation sqrt((4 + 1 + 4 + 0 + 1) / 5).
    EXPECT_DOUBLE_EQ(m.function_mean(p), 3.0);
    EXPECT_DOUBLE_EQ(m.function_deviation(p), std::sqrt(2.0));
    // q: -5e9 counts in the mean but not in the deviation of the three 2s.
    const double mean = (-5e9 + 6) / 4;
    EXPECT_DOUBLE_EQ(m.function_mean(q), mean);
    // The three 2s all lie 2 - mean away from the mean, so their root mean square is that distance
    // itself.
    EXPECT_DOUBLE_EQ(m.function_deviation(q), 2 - mean);
    // r: nothing above -1e10 on the visible blocks.
    EXPECT_EQ(m.function_mean(r), -DBL_MAX);
    EXPECT_EQ(m.function_deviation(r), -DBL_MAX);
}

// With the map empty, every block is hidden. The limits still succeed because the index is valid,
// but lo stays above hi, which is how a caller can tell that no value was found.
TEST_F(Api_FieldStatistics, nothing_visible_gives_the_start_values) {
    qor::get_field_data().families.clear();
    double lo = 0, hi = 0;
    ASSERT_TRUE(m.function_limits(p, lo, hi));
    EXPECT_EQ(lo, 1e32);
    EXPECT_EQ(hi, -1e32);
    EXPECT_EQ(m.function_mean(p), -DBL_MAX);
}

} // namespace
