/*
 * Exercises arrayStore, a strided buffer of one to three dimensions, from construction to release.
 * Two case tables drive the shape and assignment tests, and the others walk one store through
 * resize, copy, view, move and detach. Ownership is the thread through all of them: the owned flag
 * decides whether a destructor frees the buffer, so each test checks it beside the data pointer.
 * The last tests reach below the store to allocate_large and free_large, whose waiting blocks
 * outlive a single store, so they return every block they take.
 */
#include "api/array_store.h"
#include "varnok_test/log_capture.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <set>
#include <type_traits>

using qor::arrayStore;

namespace {

static_assert(std::is_trivially_default_constructible_v<qor::idx<2, float>>,
              "vector stores are allocated without clearing");
// An implicit copy would leave two owning stores on one buffer and free it twice. Copies go
// through assignment or the constructor with a copy flag.
static_assert(!std::is_copy_constructible_v<arrayStore<float, 2>>, "no shallow copy");

struct shape_case {
    int nx, ny;
    std::uint64_t count;
    int row_stride;
    bool has_buffer;
};

// The row stride is the width, even when the store holds nothing: 5 x 0 keeps stride 5 but has no
// elements, and 0 x 5 has stride 0. A zero in either size means no buffer and nothing owned.
const shape_case shape_cases[] = {
    {0, 5, 0, 0, false},
    {5, 0, 0, 5, false},
    {640, 480, 640u * 480u, 640, true},
    {3, 7, 21, 3, true},
};

TEST(Api_ArrayStore, shaped_store_counts_strides_buffer_and_memory_size) {
    for (const auto& c : shape_cases) {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny);
        arrayStore<float, 2> s(c.nx, c.ny);
        s.name = "field";
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.stride[0], 1);
        EXPECT_EQ(s.stride[1], c.row_stride);
        EXPECT_EQ(s.data != nullptr, c.has_buffer);
        EXPECT_EQ(s.owned, c.has_buffer);
        EXPECT_EQ(s.empty(), !c.has_buffer);
        // The name's characters count along with the values: "field" adds 5 bytes, so 640 x 480
        // floats give 5 + 1228800.
        EXPECT_EQ(s.memory_size(), 5 + 4 * c.count);
        EXPECT_EQ(s.dims(), (std::array<int, 2>{c.nx, c.ny}));
        EXPECT_EQ(s.requested[0], c.nx);
        EXPECT_EQ(s.requested[1], c.ny);
    }
}

TEST(Api_ArrayStore, element_x_y_lies_at_x_plus_y_times_row_stride) {
    arrayStore<int, 2> s(4, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            s.set(i, j, 10 * j + i);
    // Walks the raw buffer to show that x runs fastest. For k = 6 the row is 6 / 4 = 1 and the
    // column 6 % 4 = 2, so the value is 12.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(s.data[k], 10 * (k / 4) + k % 4);
    EXPECT_EQ(s.row(2), s.data + 8);
    EXPECT_EQ(s(3, 1), 13);
    EXPECT_TRUE(s.inside(3, 2));
    // Each pair steps just past one edge; valid indices run from 0 to size - 1, so 4 fails for x
    // and 3 for y.
    for (auto [i, j] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}})
        EXPECT_FALSE(s.inside(i, j));

    arrayStore<unsigned char, 3> rgb(3, 5, 2); // colour bytes, width, height
    EXPECT_EQ(rgb.stride[1], 3);
    EXPECT_EQ(rgb.stride[2], 15);
    rgb(2, 4, 1) = 9;
    // Offset 2 + 4 * 3 + 1 * 15 = 29 is the last of the 30 bytes, so a wrong stride would miss it
    // or leave the buffer.
    EXPECT_EQ(rgb.data[2 + 4 * 3 + 15], 9);
}

TEST(Api_ArrayStore, attached_store_leaves_the_outside_buffer_an_owning_one_frees_it) {
    float* outside = new float[100];
    {
        // Without the fourth argument the buffer remains the caller's, and the end of this scope
        // must not free it.
        arrayStore<float, 2> s(10, 10, outside);
        EXPECT_FALSE(s.owned);
        s(3, 4) = 7.0f;
    }
    // Element (3, 4) lies at 3 + 4 * 10 = 43.
    EXPECT_EQ(outside[43], 7.0f); // still alive
    {
        // Passing true hands the same buffer over for good. That is why no delete[] follows, and
        // outside must not be used after this scope.
        arrayStore<float, 2> s(10, 10, outside, true);
        EXPECT_TRUE(s.owned);
    } // freed here; AddressSanitizer reports a leak otherwise

    qor::Array<double> work(new double[16]);
    work.data[15] = 1.0;
}

TEST(Api_ArrayStore, dims_detach_clear_and_fill) {
    arrayStore<float, 2> s(3, 7);
    s.fill(2.5f);
    EXPECT_EQ(s(2, 6), 2.5f);
    EXPECT_EQ(s.dims(), (std::array<int, 2>{3, 7}));
    float* buffer = s.data;
    // detach gives the buffer up without freeing it, so the pointer has to be saved first and
    // deleted by whoever saved it. Sizes and count drop to zero, while requested still tells the
    // shape last asked for.
    s.detach();
    EXPECT_EQ(s.dims(), (std::array<int, 2>{0, 0}));
    EXPECT_EQ(s.data, nullptr);
    EXPECT_FALSE(s.owned);
    EXPECT_EQ(s.count, 0u);
    EXPECT_EQ(s.requested[1], 7); // kept
    // Index 20 is the last of the 3 x 7 values.
    EXPECT_EQ(buffer[20], 2.5f);  // not freed
    delete[] buffer;
    s.fill(1.0f); // nothing to fill

    arrayStore<double, 1> line(5);
    line.clear();
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(line.size[0], 0);
}

TEST(Api_ArrayStore, resize_of_one_dimensional_stores) {
    arrayStore<float, 1> s;
    s.resize(8);
    EXPECT_TRUE(s.owned);
    EXPECT_EQ(s.count, 8u);
    EXPECT_EQ(s.size[0], 8);
    s(7) = 1.0f;

    int* given = new int[3]{1, 2, 3};
    arrayStore<int, 1> adopted;
    // With true, resize adopts the given buffer instead of allocating one, so the test never
    // deletes it.
    adopted.resize(3, given, true);
    EXPECT_EQ(adopted.data, given);
    EXPECT_TRUE(adopted.owned);
    // Resizing to zero releases the adopted buffer and drops the owned flag with it.
    adopted.resize(0);
    EXPECT_TRUE(adopted.empty());
    EXPECT_FALSE(adopted.owned);

    arrayStore<double, 2> d(2, 2);
    d.resize(3, 4);
    EXPECT_EQ(d.dims(), (std::array<int, 2>{3, 4}));
    EXPECT_TRUE(d.owned);
}

TEST(Api_ArrayStore, single_size_resize_of_a_two_dimensional_store_fails_and_empties_it) {
    varnok_test::log_capture log;
    arrayStore<float, 2> s(4, 3);
    try {
        // One size cannot describe two dimensions, even though 12 equals the present 4 * 3. The
        // call logs, raises and leaves the store empty, so the old values are gone after the
        // error.
        s.resize(12);
        FAIL() << "no error";
    } catch (const qor::IndexError& e) {
        EXPECT_EQ(e.code, 1);
        EXPECT_STREQ(e.file, "arrayWorks");
        EXPECT_EQ(e.line, 582);
    }
    EXPECT_EQ(log.texts(2), std::vector<std::string>{"Index error! in:arrayWorks:582"});
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.dims(), (std::array<int, 2>{0, 0}));
}

TEST(Api_ArrayStore, sizes_that_do_not_fit_fail_as_out_of_memory) {
    // Negative sizes must be refused before they turn into huge unsigned counts. For the last case
    // the count, about 4.6e18, still fits 64 bits but the size in bytes, about 3.7e19, does not,
    // so the limit has to hold for bytes and not just for elements.
    const std::function<void()> attempts[] = {
        [] { arrayStore<float, 2> s(-1, 5); },
        [] { arrayStore<float, 1> s(-3); },
        [] { arrayStore<double, 3> s(INT_MAX, INT_MAX, INT_MAX); },
        [] { arrayStore<double, 2> s(INT_MAX, INT_MAX); },
    };
    for (const auto& attempt : attempts)
        EXPECT_THROW(attempt(), std::bad_alloc);

    arrayStore<float, 2> s(2, 2);
    // A failed resize does not fall back to the 2 x 2 contents; the store ends empty.
    EXPECT_THROW(s.resize(4, -4), std::bad_alloc);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.count, 0u);
}

// Target and source of an assignment, and what the target must look like after.
struct assign_case {
    const char* name;
    int target_nx, target_ny; // 0 x 0: default-constructed
    bool target_attached;
    int source_nx, source_ny;
    bool keeps_buffer; // the target's buffer is the one written
    bool ends_empty;
    const char* name_after;
};

// An equal shape is written into the present buffer, even one the target does not own. Another
// shape gets a new, owned buffer and leaves an attached one untouched. An empty source empties the
// target but does not pass its name on. In the last row, keeping the buffer just means that null
// stays null.
const assign_case assign_cases[] = {
    {"same shape into attached", 4, 3, true, 4, 3, true, false, "source"},
    {"other shape", 3, 4, false, 4, 3, false, false, "source"},
    {"other shape into attached", 3, 4, true, 4, 3, false, false, "source"},
    {"empty into filled", 4, 3, false, 0, 0, false, true, "target"},
    {"empty into empty", 0, 0, false, 0, 0, true, true, "target"},
};

TEST(Api_ArrayStore, assignment) {
    for (const auto& c : assign_cases) {
        SCOPED_TRACE(c.name);
        const int n = c.target_nx * c.target_ny;
        // The zeros let the check on outside[11] tell an untouched buffer from a written one. The
        // size of at least 1 covers the 0 x 0 row.
        float* outside = new float[n > 0 ? n : 1]{};
        arrayStore<float, 2> target;
        if (n > 0)
            target.resize(c.target_nx, c.target_ny, c.target_attached ? outside : nullptr);
        target.name = "target";
        float* before = target.data;

        arrayStore<float, 2> source;
        if (c.source_nx * c.source_ny > 0) {
            source.resize(c.source_nx, c.source_ny);
            for (int k = 0; k < c.source_nx * c.source_ny; ++k)
                source.data[k] = float(k + 1);
        }
        source.name = "source";

        target = source;
        if (c.target_attached || c.ends_empty) { // a fresh buffer may reuse a freed address
            // The address test is sound here because an attached buffer is still allocated, so no
            // new block can share its address, and an emptied target holds null.
            EXPECT_EQ(target.data == before, c.keeps_buffer);
        }
        EXPECT_EQ(target.empty(), c.ends_empty);
        EXPECT_EQ(target.name, c.name_after);
        EXPECT_EQ(target.dims(), source.dims());
        if (!c.ends_empty) {
            // False for the first row alone, where the target still writes to a buffer it was
            // lent.
            EXPECT_EQ(target.owned, !c.keeps_buffer || !c.target_attached);
            for (int k = 0; k < c.source_nx * c.source_ny; ++k)
                EXPECT_EQ(target.data[k], float(k + 1));
        }
        if (c.target_attached) { // the owner's buffer takes the values only when kept
            // Both 3 x 4 and 4 x 3 hold 12 values, so index 11 is the last one and receives 11 + 1
            // = 12.
            EXPECT_EQ(outside[11], c.keeps_buffer ? 12.0f : 0.0f);
        }
        // In the first row the target still points here, but as it does not own the buffer its
        // destructor leaves it alone.
        delete[] outside;
    }
}

// Checks both meanings of the constructor's flag for one element type. True makes an owning copy
// with its own buffer; false makes a view on the source's buffer, which is valid only while the
// source keeps it. The name comes along either way.
template <class T>
void check_copy_flag(T value) {
    arrayStore<T, 1> source(3);
    source.fill(value);
    source.name = "line";

    arrayStore<T, 1> copy(source, true);
    EXPECT_NE(copy.data, source.data);
    EXPECT_TRUE(copy.owned);
    EXPECT_EQ(copy.name, "line");
    EXPECT_EQ(copy.size[0], 3);
    EXPECT_EQ(copy(2), value);

    arrayStore<T, 1> view(source, false);
    EXPECT_EQ(view.data, source.data);
    EXPECT_FALSE(view.owned);
    EXPECT_EQ(view.name, "line");

    arrayStore<T, 1> nothing;
    arrayStore<T, 1> from_nothing(nothing, true);
    EXPECT_TRUE(from_nothing.empty());
    EXPECT_EQ(from_nothing.size[0], 0);
}

TEST(Api_ArrayStore, copy_flag_constructor_of_one_dimensional_stores) {
    check_copy_flag<double>(2.5);
    check_copy_flag<int>(-4);
    check_copy_flag<bool>(true);
    check_copy_flag<float>(0.25f);
}

TEST(Api_ArrayStore, moving_hands_the_buffer_over) {
    arrayStore<float, 2> source(4, 3);
    source.name = "field";
    float* buffer = source.data;
    arrayStore<float, 2> moved(std::move(source));
    EXPECT_EQ(moved.data, buffer);
    EXPECT_TRUE(moved.owned);
    EXPECT_EQ(moved.name, "field");
    EXPECT_EQ(moved.dims(), (std::array<int, 2>{4, 3}));
    // The source must let go of the buffer, or both destructors would free it.
    EXPECT_TRUE(source.empty());
    EXPECT_FALSE(source.owned);
}

TEST(Api_ArrayStore, element_types_of_the_suite) {
    arrayStore<qor::idx<2, float>, 2> vectors(2, 2);
    vectors(1, 1) = qor::idx<2, float>(3.0f, -1.0f);
    EXPECT_EQ(vectors(1, 1)[0], 3.0f);
    EXPECT_EQ(vectors(1, 1)[1], -1.0f);
    // A single argument sets both components, as the comparison with (0.5, 0.5) shows.
    vectors.fill(qor::idx<2, float>(0.5f));
    EXPECT_TRUE((vectors(0, 1) == qor::idx<2, float>(0.5f, 0.5f)));
    EXPECT_EQ(vectors.memory_size(), 4 * 8u);

    arrayStore<qor::idx<2, double>, 2> pairs(1, 1);
    pairs(0, 0)[1] = 2.0;
    EXPECT_EQ(pairs(0, 0)[1], 2.0);

    arrayStore<qor::fftw_complex, 2> spectrum(2, 1);
    spectrum(1, 0) = {1.0f, -2.0f};
    // Element (1, 0) is the second complex value, so its parts are floats 2 and 3. Code that
    // passes the buffer on as plain floats depends on this layout.
    const float* floats = reinterpret_cast<const float*>(spectrum.data);
    EXPECT_EQ(floats[2], 1.0f); // real, then imaginary
    EXPECT_EQ(floats[3], -2.0f);
}

} // namespace

namespace {

// Image-sized stores start on a 2 MB boundary (huge pages where the system
// has them); smaller ones come from new[]. Either kind is freed as it came.
TEST(Api_ArrayStore, large_stores_start_on_2_mb_boundaries) {
    struct size_case {
        int nx, ny;
        bool large;
    };
    // 2048 x 1024 floats are exactly 8 MB and count as large; one column less is 4096 bytes short
    // and does not.
    for (const size_case& c : {size_case{2048, 1024, true}, size_case{2047, 1024, false},
                               size_case{4096, 4096, true}}) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny);
        qor::arrayStore<float, 2> s(c.nx, c.ny);
        EXPECT_EQ(s.large, c.large);
        if (c.large) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.data) % (std::size_t(2) << 20), 0u);
        }
        s(c.nx - 1, c.ny - 1) = 5.0f;
        qor::arrayStore<float, 2> copy;
        copy = s;
        EXPECT_EQ(copy.large, c.large);
        EXPECT_EQ(copy(c.nx - 1, c.ny - 1), 5.0f);
        qor::arrayStore<float, 2> moved(std::move(copy));
        EXPECT_EQ(moved.large, c.large);
        // The flag has to leave with the buffer, since it selects how a buffer is freed.
        EXPECT_FALSE(copy.large);
        // Pointer and flag are both read before detach, because afterwards the store no longer
        // describes the buffer. The release must then match the allocation: free_large for a large
        // block, delete[] for the rest.
        float* taken = moved.data;
        const bool large = moved.large;
        moved.detach();
        if (large)
            qor::detail::free_large(taken);
        else
            delete[] taken;
    }
}

// A freed image-sized block waits for the next store of its size (not under
// AddressSanitizer, which must see every free); one of another size is new
// memory, on a 2 MB boundary like every large block.
TEST(Api_ArrayStore, a_freed_large_block_serves_the_next_store_of_its_size) {
    if (!qor::detail::large_blocks_kept())
        GTEST_SKIP() << "blocks are not kept under AddressSanitizer";
    constexpr std::size_t mb = std::size_t(1) << 20;
    // Sizes are rounded up to whole 2 MB pages before blocks are matched: 9 MB takes 10, and 12 MB
    // plus one byte takes 14. A request for 10 MB can therefore reuse the first block, while the
    // 14 MB one cannot.
    void* first = qor::detail::allocate_large(9 * mb);
    qor::detail::free_large(first);
    void* other = qor::detail::allocate_large(12 * mb + 1); // other whole pages
    EXPECT_NE(other, first);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(other) % (2 * mb), 0u);
    void* again = qor::detail::allocate_large(10 * mb); // same whole pages as 9 MB
    EXPECT_EQ(again, first);
    qor::detail::free_large(other);
    qor::detail::free_large(again);

    // A store's freed buffer, with its old contents, becomes the next store's.
    float* old_buffer;
    {
        arrayStore<float, 2> s(2048, 1024);
        ASSERT_TRUE(s.large);
        old_buffer = s.data;
    }
    // The shape differs but both need 8 MB, and it is the byte size that decides the reuse.
    arrayStore<float, 2> next(1024, 2048);
    EXPECT_EQ(next.data, old_buffer);
}

// The room for waiting blocks follows the physical memory within its bounds;
// where it holds an 8192 x 8192 image (values and both masks), the next
// image of that size gets all three blocks back, each with the mark left in
// it (new memory from the system would read zero). Untouched but for the
// mark, they cost little memory here.
TEST(Api_ArrayStore, the_blocks_of_a_large_image_wait_where_the_room_allows) {
    if (!qor::detail::large_blocks_kept())
        GTEST_SKIP() << "blocks are not kept under AddressSanitizer";
    constexpr std::size_t mb = std::size_t(1) << 20;
    const std::size_t room = qor::detail::large_blocks_room();
    EXPECT_GE(room, 256 * mb);
    EXPECT_LE(room, 2048 * mb);
    // 8192 x 8192 floats take 256 MB and each mask, at one byte per pixel, 64 MB. Together that is
    // 384 MB, just below the 400 MB asked for next.
    const std::size_t sizes[] = {256 * mb, 64 * mb, 64 * mb};
    if (room < 400 * mb)
        GTEST_SKIP() << "room for " << room / mb << " MB only";
    std::uint32_t* first[3];
    for (std::uint32_t k = 0; k < 3; ++k) {
        // Only the first four bytes are written, a different value in each block, so a block can
        // be recognised when it comes back.
        first[k] = static_cast<std::uint32_t*>(qor::detail::allocate_large(sizes[k]));
        *first[k] = 0x5eed0000u + k;
    }
    for (void* p : first)
        qor::detail::free_large(p);
    std::uint32_t* again[3];
    for (int k = 0; k < 3; ++k)
        again[k] = static_cast<std::uint32_t*>(qor::detail::allocate_large(sizes[k]));
    EXPECT_EQ(again[0], first[0]);
    EXPECT_EQ(*again[0], 0x5eed0000u);
    // The two 64 MB blocks are interchangeable and may return in either order, hence the
    // comparison as sets.
    EXPECT_EQ(std::set<std::uint32_t>({*again[1], *again[2]}),
              std::set<std::uint32_t>({0x5eed0001u, 0x5eed0002u}));
    for (void* p : again)
        qor::detail::free_large(p);
}

} // namespace
