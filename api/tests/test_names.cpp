/*
 * Checks that a name list drops repeats differing in case and that a kept name can be brought
 * back.
 */
#include "api/names.h"

#include <gtest/gtest.h>

namespace {

TEST(Api_Names, names_differing_in_case_are_kept_once_and_the_first_is_current) {
    Names n;
    EXPECT_TRUE(n.add("Pressure"));
    EXPECT_FALSE(n.add("pressure"));
    EXPECT_TRUE(n.add("Cp"));
    EXPECT_EQ(n.list, (std::vector<std::string>{"Pressure", "Cp"}));
    EXPECT_EQ(n.count(), 2);
    EXPECT_EQ(n.name(), "Pressure");
}

TEST(Api_Names, restore_gives_back_the_kept_name) {
    Names n;
    n.set_name("T");
    n.keep();
    n.set_name("Cp");
    // keep stored T before the second set_name replaced it.
    EXPECT_EQ(n.previous(), "T");
    n.restore();
    EXPECT_EQ(n.name(), "T");
}

} // namespace
