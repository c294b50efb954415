/*
 * Checks the marker array in memory: how ids are given out, which column flags each way of adding
 * sets, and how lookup, erasing, resetting and copying behave. A marker added with id 0 gets a
 * number from the array, while other ids are stored as given, even when repeated. The description,
 * meaning the two strings and four flags, survives a reset but goes when the array is cleared or
 * its last marker is erased.
 */
#include "api/generic_error.h"
#include "api/markers.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using qor::markersArray;

namespace {

std::vector<int> ids(const markersArray& a) {
    std::vector<int> out;
    for (const marker& m : a.markers)
        out.push_back(m.id);
    return out;
}

// An array with strings and all four column flags set.
markersArray described() {
    markersArray a;
    a.function_name = "Pressure";
    a.length_unit = "mm";
    a.x_present = a.y_present = a.z_present = a.f_present = true;
    return a;
}

// The state shared by a cleared array and one emptied by erase.
void expect_bare(const markersArray& a) {
    EXPECT_FALSE(a.x_present || a.y_present || a.z_present || a.f_present);
    EXPECT_EQ(a.function_name, "");
    EXPECT_EQ(a.length_unit, "");
}

TEST(Api_Markers, id_zero_takes_the_largest_positive_id_plus_one) {
    // The new id comes from the largest one, not the last: after 9 and 2, an id of 0 becomes 10.
    // The search starts from 0, so -5 is passed over and the next id is 1.
    struct id_case {
        std::vector<int> added;
        std::vector<int> stored;
    } const cases[] = {
        {{0, 7, 0}, {1, 7, 8}},
        {{-5, 0}, {-5, 1}},  // ids of 0 or below never count as largest
        {{3, 3, 0}, {3, 3, 4}},
        {{9, 2, 0}, {9, 2, 10}},
    };
    for (const auto& c : cases) {
        markersArray a;
        int n = 0;
        // add returns the new number of markers, so the last value equals the number added.
        for (int id : c.added)
            n = a.add(marker(1, 2, 3, 4, true, id));
        EXPECT_EQ(n, int(c.added.size()));
        EXPECT_EQ(ids(a), c.stored);
    }
}

TEST(Api_Markers, add_xy_sets_the_x_and_y_columns_only) {
    markersArray a;
    EXPECT_EQ(a.add_xy(1.5, 2.5, true, 0), 1);
    EXPECT_EQ(a.add_xy(3, 4, false, 5), 2);
    EXPECT_TRUE(a.x_present && a.y_present);
    EXPECT_FALSE(a.z_present || a.f_present);
    const marker m = a.at(0);
    EXPECT_EQ(m.x, 1.5);
    EXPECT_EQ(m.y, 2.5);
    EXPECT_EQ(m.z, 0.0);
    EXPECT_EQ(m.f, 0.0);
    EXPECT_TRUE(m.active);
    EXPECT_EQ(ids(a), (std::vector<int>{1, 5}));
}

TEST(Api_Markers, reset_numbers_fresh_markers_and_keeps_the_description) {
    markersArray a = described();
    a.add(marker(5, 6, 7, 8, true, 40));
    // reset(3) drops the marker with id 40 and creates three inactive ones, numbered from 1 again.
    // The flags stay set although the new markers hold zeros.
    a.reset(3);
    EXPECT_EQ(ids(a), (std::vector<int>{1, 2, 3}));
    for (const marker& m : a.markers) {
        EXPECT_FALSE(m.active);
        EXPECT_EQ(m.x, 0.0);
        EXPECT_EQ(m.y, 0.0);
    }
    EXPECT_EQ(a.function_name, "Pressure");
    EXPECT_EQ(a.length_unit, "mm");
    EXPECT_TRUE(a.x_present && a.f_present);

    a.clear();
    EXPECT_EQ(a.size(), 0);
    expect_bare(a);
}

TEST(Api_Markers, index_of_finds_the_first_and_throws_only_when_asked) {
    markersArray a;
    a.add(marker(1, 0, 0, 0, true, 4));
    a.add(marker(2, 0, 0, 0, true, 9));
    a.add(marker(3, 0, 0, 0, true, 9));
    // Two markers share id 9, and the lower index is returned. When throwing is not asked for, a
    // missing id gives -1, which callers must test before using it as an index.
    EXPECT_EQ(a.index_of(9, false), 1);
    EXPECT_EQ(a.index_of(5, false), -1);
    a.by_id(9).f = 2.5; // a reference into the array
    EXPECT_EQ(a.at(1).f, 2.5);

    // The capture has to exist before the failing call, because the error is logged as well as
    // thrown.
    varnok_test::log_capture log;
    try {
        a.index_of(5, true);
        FAIL() << "no error";
    } catch (const qor::IndexError& e) {
        EXPECT_STREQ(e.what, "Index error!");
        EXPECT_STREQ(e.file, "markers");
        EXPECT_EQ(e.line, 60);
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(log.texts(2), (std::vector<std::string>{"Index error! in:markers:60"}));
}

TEST(Api_Markers, erase_moves_later_markers_down_and_an_emptied_array_is_bare) {
    markersArray a = described();
    a.add(marker(1, 0, 0, 0, true, 1));
    a.add(marker(2, 0, 0, 0, true, 2));
    a.add(marker(3, 0, 0, 0, true, 3));
    // The argument is an index, not an id, and the result is the number left: erase(1) removes id
    // 2 and returns 2.
    EXPECT_EQ(a.erase(1), 2);
    EXPECT_EQ(ids(a), (std::vector<int>{1, 3}));
    EXPECT_EQ(a.erase(0), 1);
    EXPECT_EQ(a.function_name, "Pressure"); // not empty yet
    EXPECT_TRUE(a.x_present);
    // Erasing the last marker also wipes the strings and flags, so they must be set again before
    // the array is refilled.
    EXPECT_EQ(a.erase(0), 0);
    expect_bare(a);
}

TEST(Api_Markers, copies_carry_everything) {
    markersArray a = described();
    a.name = "ports";
    a.add(marker(1, 2, 3, 4, true, 6));
    markersArray b(a);
    markersArray c;
    c = a;
    for (const markersArray* m : {&b, &c}) {
        EXPECT_EQ(m->name, "ports");
        EXPECT_EQ(ids(*m), (std::vector<int>{6}));
        EXPECT_EQ(m->function_name, "Pressure");
        EXPECT_EQ(m->length_unit, "mm");
        EXPECT_TRUE(m->x_present && m->y_present && m->z_present && m->f_present);
    }
    // Changing the source afterwards shows that the copy owns its markers and does not share them.
    a.markers[0].x = 100;
    EXPECT_EQ(b.at(0).x, 1.0);
}

} // namespace
