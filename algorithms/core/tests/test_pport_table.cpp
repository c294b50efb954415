/*
 * Pins the memory layout of the pressure-port table and the state its initialiser leaves behind.
 * The layout test works on member offsets and sizes alone, without creating a table. The other
 * test writes marker values into a table, calls init_pport_table, and then checks two groups:
 * scalars that must be reset and port entries that must survive.
 */
#include "algorithms/core/pport_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// The report and its dialog copy the table whole: the fields keep their order.
TEST(PportTable_Layout, fields_in_order_with_their_sizes) {
    // The list has to follow the expected member order, because the loop below compares neighbours
    // only. A member added to the table goes unchecked until it is listed here at its place.
    const std::vector<std::size_t> offsets = {offsetof(pport_table, x),
                                              offsetof(pport_table, y),
                                              offsetof(pport_table, p_tap),
                                              offsetof(pport_table, p_psp),
                                              offsetof(pport_table, diameter),
                                              offsetof(pport_table, port_count),
                                              offsetof(pport_table, p_psp_corr),
                                              offsetof(pport_table, delta),
                                              offsetof(pport_table, delta_corr),
                                              offsetof(pport_table, order),
                                              offsetof(pport_table, a0),
                                              offsetof(pport_table, a1),
                                              offsetof(pport_table, a2),
                                              offsetof(pport_table, d0),
                                              offsetof(pport_table, d1),
                                              offsetof(pport_table, d2),
                                              offsetof(pport_table, max_port),
                                              offsetof(pport_table, max_deflection),
                                              offsetof(pport_table, max_x),
                                              offsetof(pport_table, max_y),
                                              offsetof(pport_table, max_p_psp_corr),
                                              offsetof(pport_table, regime)};
    for (std::size_t k = 1; k < offsets.size(); ++k)
        EXPECT_LT(offsets[k - 1], offsets[k]) << k;
    // Rising offsets would not notice a changed array length, so two of the arrays are measured as
    // well.
    EXPECT_EQ(sizeof(pport_table::x), 1000 * sizeof(float));
    EXPECT_EQ(sizeof(pport_table::delta_corr), 1000 * sizeof(float));
    EXPECT_EQ(pport_capacity, 1000);
}

TEST(PportTable_Init, sets_the_head_and_clears_the_tail) {
    // Each scalar checked below first gets a value other than the expected one, so a reset that
    // init_pport_table misses shows up.
    pport_table t;
    t.x[3] = 2.5f;
    t.delta[999] = -1.0f;
    t.diameter = 3.0f;
    t.port_count = 12;
    t.order = 2;
    t.a0 = t.a1 = t.a2 = t.d0 = t.d1 = t.d2 = 9.0f;
    t.max_port = 4;
    t.max_deflection = t.max_x = t.max_y = t.max_p_psp_corr = 9.0f;
    t.regime = 1;

    init_pport_table(t);

    EXPECT_EQ(t.diameter, 7.0f);
    // The count starts at the full capacity, not at 0; it tells how many ports are in use only
    // after a correction has set it.
    EXPECT_EQ(t.port_count, 1000);
    for (int v : {t.order, t.max_port, t.regime})
        EXPECT_EQ(v, 0);
    for (float v :
         {t.a0, t.a1, t.a2, t.d0, t.d1, t.d2, t.max_deflection, t.max_x, t.max_y, t.max_p_psp_corr})
        EXPECT_EQ(v, 0.0f);
    // The ports are the correction's to fill.
    EXPECT_EQ(t.x[3], 2.5f);
    EXPECT_EQ(t.delta[999], -1.0f);
}

} // namespace
