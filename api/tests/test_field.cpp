/*
 * Tests the per-block storage of Field and the vector type its elements use. A field keeps a row
 * of blocks, and a block may exist without data, so the tests follow such gaps through resizing,
 * erasing, cloning and appending. Pointer comparisons tell moved buffers from copied ones.
 */
#include "api/field.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using scalar_field = qor::Field<double, V>;
using flag_field = qor::Field<bool, V>;
using vector_field = qor::Field<V, V>;

// Block sizes and labels, -1 for a block without data.
std::vector<int> shape(const scalar_field& f) {
    std::vector<int> out;
    for (int i = 0; i < f.blocks.count(); ++i)
        out.push_back(f.has_data(i) ? f.blocks[i].size : -1);
    return out;
}

TEST(Api_Field, block_operations) {
    scalar_field f(nullptr, "Cp");
    f.resize(2);
    EXPECT_FALSE(f.has_data(-1));
    EXPECT_FALSE(f.has_data(2));
    // A block of size zero counts as one without data, here and with push_block(0) below.
    f.alloc(0, 0);
    EXPECT_FALSE(f.has_data(0));
    f.push_block(0);
    EXPECT_EQ(shape(f), (std::vector<int>{-1, -1, -1}));
    // Setting a block past the end lengthens the field: with three blocks present, index 5 makes
    // six, and those in between have no data.
    f.set_block(5, 4);
    EXPECT_EQ(shape(f), (std::vector<int>{-1, -1, -1, -1, -1, 4}));
    // Shrinking discards the later blocks, so growing again brings back an empty block without a
    // label.
    f.resize(2);
    f.resize(3);
    EXPECT_EQ(shape(f), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(f.blocks[2].label, "");
}

TEST(Api_Field, erase_moves_later_blocks_down_with_values_and_labels) {
    scalar_field f(nullptr, "p");
    const char* labels[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        f.push_block(2);
        f.blocks[i].label = labels[i];
        f.blocks[i].data[0] = i;
        f.blocks[i].data[1] = 10 * i;
    }
    // Kept to show that erasing moves the buffer itself; pointers to the values of a later block
    // stay good, but its index drops by one.
    double* c_values = f.blocks[2].data;
    f.erase_block(1);
    ASSERT_EQ(f.blocks.count(), 2);
    EXPECT_EQ(f.blocks[1].label, "C");
    EXPECT_EQ(f.blocks[1].data, c_values); // carried along, not copied
    EXPECT_EQ(f.blocks[1].data[1], 20);
    EXPECT_EQ(f.blocks[0].label, "A");
}

TEST(Api_Field, clone_is_deep_and_keeps_blocks_without_data) {
    scalar_field f(nullptr, "T");
    f.resize(1);
    f.push_block(3);
    f.blocks[1].data[0] = 1.5;
    f.blocks[1].label = "wing";
    // clone and create return a new object that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<qor::FieldBase<V>> copy(f.clone(nullptr));
    auto& c = static_cast<scalar_field&>(*copy);
    EXPECT_EQ(c.name(), "T");
    EXPECT_FALSE(c.has_data(0));
    ASSERT_TRUE(c.has_data(1));
    EXPECT_EQ(c.blocks[1].label, "wing");
    // Changing the original after cloning shows that the copy has its own values.
    f.blocks[1].data[0] = 2.5;
    EXPECT_EQ(c.blocks[1].data[0], 1.5);

    std::unique_ptr<qor::FieldBase<V>> empty(f.create(nullptr));
    EXPECT_EQ(empty->name(), "");
    EXPECT_EQ(static_cast<scalar_field&>(*empty).blocks.count(), 0);
}

TEST(Api_Field, append_block_copies_and_refuses_another_element_type) {
    scalar_field a(nullptr, "a"), b(nullptr, "b");
    b.push_block(2);
    b.blocks[0].data[0] = 7;
    b.blocks[0].data[1] = 8;
    a.append_block(b, 0);
    ASSERT_EQ(a.blocks.count(), 1);
    EXPECT_EQ(a.blocks[0].data[1], 8);
    EXPECT_NE(a.blocks[0].data, b.blocks[0].data);

    flag_field flags(nullptr, "$_selection");
    flags.push_block(2);
    // The element type is checked before anything is added, so the field still has its one block
    // after the error.
    EXPECT_THROW(a.append_block(flags, 0), qor::StateError);
    EXPECT_EQ(a.blocks.count(), 1);
}

TEST(Api_Field, new_vector_blocks_are_zero) {
    vector_field n(nullptr, "$_N");
    n.push_block(3);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(n.value_at(0, j), V(0, 0, 0));
}

TEST(Api_XyzVec, arithmetic) {
    struct vec_case {
        const char* name;
        V result;
        // A zero vector has no direction; normalized returns it unchanged instead of dividing by a
        // length of 0.
        V expected;
    } cases[] = {
        {"normalized zero", V(0, 0, 0).normalized(), V(0, 0, 0)},
        {"normalized", V(3, 0, 4).normalized(), V(0.6, 0, 0.8)},
        {"cross", V(1, 0, 0).cross(V(0, 1, 0)), V(0, 0, 1)},
        {"sum", V(1, 2, 3) + V(1, 1, 1), V(2, 3, 4)},
        {"difference", V(1, 2, 3) - V(1, 1, 1), V(0, 1, 2)},
        {"negation", -V(1, -2, 3), V(-1, 2, -3)},
        {"times scalar", V(1, 2, 3) * 2.0, V(2, 4, 6)},
        {"scalar times", 2.0 * V(1, 2, 3), V(2, 4, 6)},
        {"divided", V(2, 4, 8) / 4.0, V(0.5, 1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.result.x, c.expected.x);
        EXPECT_DOUBLE_EQ(c.result.y, c.expected.y);
        EXPECT_DOUBLE_EQ(c.result.z, c.expected.z);
    }
    EXPECT_DOUBLE_EQ(V(1, 2, 3).dot(V(4, 5, 6)), 32);
    EXPECT_DOUBLE_EQ(V(3, 0, 4).length(), 5);
    V acc;
    acc += V(1, 1, 1);
    acc.clear();
    EXPECT_EQ(acc, V());

    qor::xyzVec<float> f(V(0.1, 2, 3));
    EXPECT_EQ(f.x, 0.1f);
    V wide(f);
    // Widening cannot restore the digits lost in float, so the expected value is double(0.1f) and
    // not 0.1.
    EXPECT_EQ(wide.x, double(0.1f));
    EXPECT_EQ(qor::xyzVec<float>().z, 0.0f);
}

} // namespace
