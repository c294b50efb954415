// The MC bodies: the current image X with the image held in the memory cell M.
#include "tarnis/operations/memory_cell_operations.h"
#include "tarnis/operations/operation_frame.h"

#include "operation_fixtures.h"

#include "ui/cursor.h"

#include <functional>

namespace {

using tarnis_test::same_bits;

using body_fn = void (*)(qor::imagesList &);

// Checks the operations that combine the current image X with the global MemoryCell, which
// outlives a single test and is therefore freed before and after each one. A test usually fills
// the cell through op_current_to_memory, copies both operands, runs one body and compares the
// cell, the image, the masks and the markers with those copies. Snapshot and history sizes show
// what the body recorded for undo. Messages are read from the script, together with the cursor
// that was up when they appeared.
class Tarnis_MemoryCell : public tarnis_test::operation_test {
  protected:
    // The base is set up first and torn down last, so the cell is freed while the base fixture is
    // in place.
    void SetUp() override {
        operation_test::SetUp();
        free_cell();
    }
    void TearDown() override {
        free_cell();
        operation_test::TearDown();
    }
    // Pixels, both masks and markers are separate members, so all four are cleared; a leftover
    // part would reach the next test.
    static void free_cell() {
        MemoryCell.data.clear();
        MemoryCell.bkgr.clear();
        MemoryCell.roi.clear();
        MemoryCell.markers.clear();
    }
    // The cell filled by "  X -> M" from an image that is then removed.
    void fill_cell(int nx, int ny, std::uint32_t seed) {
        // The image leaves the list once it is copied, so the cell must hold contents of its own.
        // Clearing the snapshot lets later size checks count just what the body under test saved.
        qor::image &im = add_random(nx, ny, seed);
        op_current_to_memory(list);
        list.remove(&im, false);
        list.snapshot.clear();
    }
    // Messages shown, each with the arrow cursor up.
    std::vector<std::string> arrow_messages() {
        // Collects the texts in the order shown and skips other records such as dialogs. The
        // closing check makes sure that no wait cursor is still counted after the body returned.
        std::vector<std::string> out;
        for (const ui::shown_record &r : script.shown())
            if (r.kind == ui::shown_kind::message) {
                EXPECT_EQ(r.cursor, ui::IDC_ARROW) << r.text;
                out.push_back(r.text);
            }
        EXPECT_EQ(ui::wait_cursor_count(), 0);
        return out;
    }
};

// With records_first the body adds its change record before it checks the cell, so the history
// grows by one even though the operation is refused.
struct refusal_case {
    const char *item;
    body_fn body;
    bool records_first;
};

// The four entries marked true write their result into X alone. The exchange writes into X too,
// yet adds no record.
const refusal_case needs_cell[] = {
    {"  M -> X", op_memory_to_current, true},    {"  X <-> M", op_exchange_with_memory, false},
    {"  M + X", op_memory_plus_current, false},  {"  M - X", op_memory_minus_current, false},
    {"  M * X", op_memory_times_current, false}, {"  M / X", op_memory_over_current, false},
    {"  X - M", op_current_minus_memory, true},  {"  X / M", op_current_over_memory, true},
    {"  (X-M)^2", op_squared_deviation, true},
};

TEST_F(Tarnis_MemoryCell, refusals_change_nothing_but_the_early_change_record) {
    // A free cell is named first, even when no size would match; then a
    // different size (arithmetic only).
    qor::image &im = add_random(512, 512, 3);
    const qor::image before(im);
    // The first pass runs with a free cell, the second with a 256 x 256 cell against the 512 x 512
    // image.
    for (const bool filled : {false, true}) {
        if (filled) {
            fill_cell(256, 256, 4);
            // fill_cell adds and removes an image of its own, so the image under test is made
            // current again before the bodies run.
            list.select(list.position_of(&im));
        }
        for (const refusal_case &c : needs_cell) {
            if (filled && (c.body == op_memory_to_current || c.body == op_exchange_with_memory))
                continue; // these take a cell of any size
            SCOPED_TRACE(c.item);
            script->clear_shown();
            // Counted right before the call, so the difference below comes from this body alone.
            const std::size_t history = list.history().size();
            c.body(list);
            EXPECT_EQ(arrow_messages(), std::vector<std::string>{filled ? "Different Dimensions"
                                                                        : "Memory Cell is Free"});
            tarnis_test::expect_same_image(im, before);
            EXPECT_TRUE(list.snapshot.empty());
            EXPECT_EQ(list.history().size(), history + (c.records_first ? 1 : 0));
            // The width shows that the cell was neither filled nor emptied by the refused body.
            EXPECT_EQ(MemoryCell.data.size[0], filled ? 256 : 0);
        }
    }
}

TEST_F(Tarnis_MemoryCell, an_image_without_pixels_is_refused) {
    fill_cell(4, 3, 1);
    // The 0 x 0 image is the last in the list, hence the selection of count() - 1.
    list.add(new qor::image(0, 0), true);
    list.select(list.count() - 1);
    for (body_fn body : {op_current_to_memory, op_exchange_with_memory, op_memory_plus_current}) {
        script->clear_shown();
        body(list);
        EXPECT_EQ(arrow_messages(), std::vector<std::string>{"No Current Image Available"});
        // A width of still 4 shows that even the copy into the cell, which would replace its
        // contents, stopped before touching it.
        EXPECT_EQ(MemoryCell.data.size[0], 4);
    }
}

TEST_F(Tarnis_MemoryCell, arithmetic_over_every_pixel) {
    // Masks take no part: background and non-ROI pixels are combined too.
    struct arithmetic_case {
        // With into_cell the result replaces M and X must stay as it was; without it the roles are
        // swapped. The expected function takes the cell value first, whatever the order in the
        // item's name.
        const char *item;
        body_fn body;
        bool into_cell;
        std::function<float(float, float)> expected; // (m, x)
    };
    const arithmetic_case cases[] = {
        {"  M + X", op_memory_plus_current, true, [](float m, float x) { return x + m; }},
        {"  M - X", op_memory_minus_current, true, [](float m, float x) { return m - x; }},
        {"  M * X", op_memory_times_current, true, [](float m, float x) { return x * m; }},
        {"  M / X", op_memory_over_current, true, [](float m, float x) { return m / x; }},
        {"  X - M", op_current_minus_memory, false, [](float m, float x) { return x - m; }},
        {"  X / M", op_current_over_memory, false, [](float m, float x) { return x / m; }},
        {"  (X-M)^2", op_squared_deviation, false,
         [](float m, float x) { return (x - m) * (x - m); }},
    };
    for (const arithmetic_case &c : cases) {
        SCOPED_TRACE(c.item);
        list.clear();
        fill_cell(13, 7, 5);
        // The size matches the cell, as the arithmetic requires, while the other seed gives
        // different pixels.
        qor::image &im = add_random(13, 7, 6);
        const qor::image x(im);
        // Saved before the body runs, since four of the seven cases overwrite the cell.
        qor::arrayStore<float, 2> m(13, 7);
        m = MemoryCell.data;
        const qor::markersArray cell_markers = MemoryCell.markers;

        c.body(list);
        // Refers to the operand that receives the result, so one loop serves both directions.
        const qor::arrayStore<float, 2> &changed = c.into_cell ? MemoryCell.data : im.data_const();
        for (int y = 0; y < 7; ++y)
            for (int k = 0; k < 13; ++k) {
                // The expected division has no rule for tiny divisors. The two division cases
                // therefore rely on random pixels that are not that close to zero.
                const float expected = c.expected(m(k, y), x.data_const()(k, y));
                // NaN never compares equal to itself, so a pair of NaNs has to be accepted
                // separately.
                EXPECT_TRUE(changed(k, y) == expected ||
                            (std::isnan(changed(k, y)) && std::isnan(expected)))
                    << k << "," << y;
            }
        if (c.into_cell)
            EXPECT_TRUE(same_bits(im.data_const(), x.data_const()));
        else
            EXPECT_TRUE(same_bits(MemoryCell.data, m));
        tarnis_test::expect_same_masks(im, x);
        EXPECT_EQ(im.markers.size(), x.markers.size());
        EXPECT_EQ(MemoryCell.markers.size(), cell_markers.size());
        // X is saved for undo even when the result goes into the cell. The size is asserted
        // because the next line reads element 0.
        ASSERT_EQ(list.snapshot.size(), 1u);
        EXPECT_TRUE(same_bits(list.snapshot[0]->data_const(), x.data_const()));
    }
}

TEST_F(Tarnis_MemoryCell, divisors_below_a_millionth_give_zero) {
    struct division_case {
        float divisor;
        float expected;
    };
    // The limit applies to the magnitude: -0.0000009 gives 0 although it is negative, while
    // 0.000002 lies above a millionth and gives about 500000.
    const division_case cases[] = {
        {0.0000005f, 0.0f}, {-0.0000009f, 0.0f}, {0.000002f, 1.0f / 0.000002f}, {0.0f, 0.0f}};
    for (const division_case &c : cases) {
        SCOPED_TRACE(c.divisor);
        // "  M / X": the divisor in X.
        list.clear();
        qor::image &ones = *list.add(new qor::image(2, 1), true);
        ones.data().fill(1.0f);
        // The cell receives 1 and 1 before the divisor is written into X, so the body computes 1 /
        // 1 at pixel 0 and 1 / divisor at pixel 1.
        op_current_to_memory(list);
        ones.data()(1, 0) = c.divisor;
        op_memory_over_current(list);
        EXPECT_EQ(MemoryCell.data(1, 0), c.expected);
        EXPECT_EQ(MemoryCell.data(0, 0), 1.0f);
        // "  X / M": the divisor in M.
        ones.data().fill(1.0f);
        // Now the divisor goes straight into the cell and X is all ones again, so the same
        // expected values hold for the other direction.
        MemoryCell.data(1, 0) = c.divisor;
        op_current_over_memory(list);
        EXPECT_EQ(ones.data_const()(1, 0), c.expected);
    }
}

TEST_F(Tarnis_MemoryCell, undo_leaves_the_cell) {
    fill_cell(6, 5, 1);
    add_random(6, 5, 2);
    op_memory_plus_current(list);
    qor::arrayStore<float, 2> sum(6, 5);
    // Taken after the addition, so the comparison below proves that undo did not bring the old
    // cell back.
    sum = MemoryCell.data;
    undo_last_operation(list);
    EXPECT_TRUE(same_bits(MemoryCell.data, sum));
}

// Markers through the cell: ids 1 ... n in order, z and f 0, active, no
// function name or unit.
void expect_plain_markers(const qor::markersArray &got, const qor::markersArray &from) {
    // A failed assertion leaves this helper alone, before at(k) could pass the end; the calling
    // test goes on.
    ASSERT_EQ(got.size(), from.size());
    for (int k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got.at(k).x, from.at(k).x);
        EXPECT_EQ(got.at(k).y, from.at(k).y);
        EXPECT_EQ(got.at(k).z, 0.0);
        EXPECT_EQ(got.at(k).f, 0.0);
        // Ids are given anew by position: a single marker stored with id 9 comes back with id 1.
        EXPECT_EQ(got.at(k).id, k + 1);
        EXPECT_TRUE(got.at(k).active);
    }
    EXPECT_EQ(got.function_name, "");
}

TEST_F(Tarnis_MemoryCell, exchange_swaps_contents_and_sizes) {
    qor::image &cell_source = add_random(20, 30, 1);
    // The marker is inactive and has id 9, and the markers carry a function name, so the check for
    // plain markers has something to detect.
    cell_source.markers.add_full(5, 6, 7, 8, false, 9);
    cell_source.markers.function_name = "P";
    const qor::image m(cell_source);
    op_current_to_memory(list);
    qor::image &im = add_random(100, 50, 2);
    im.info.name = "x.imp";
    const qor::image x(im);
    const std::size_t history = list.history().size();

    op_exchange_with_memory(list);
    // The reference im was taken before the exchange: the image object stays in the list and is
    // resized in place. The sizes are asserted before any contents are compared.
    ASSERT_EQ(im.nx, 20);
    ASSERT_EQ(im.ny, 30);
    EXPECT_TRUE(tarnis_test::same_pixels(im, m));
    expect_plain_markers(im.markers, m.markers);
    EXPECT_EQ(im.data_const().name, x.data_const().name); // still the list's image
    EXPECT_EQ(list.current(), &im);
    ASSERT_EQ(MemoryCell.data.size[0], 100);
    ASSERT_EQ(MemoryCell.data.size[1], 50);
    EXPECT_TRUE(same_bits(MemoryCell.data, x.data_const()));
    EXPECT_TRUE(same_bits(MemoryCell.bkgr, x.bkgr_const()));
    EXPECT_TRUE(same_bits(MemoryCell.roi, x.roi_mask()));
    expect_plain_markers(MemoryCell.markers, x.markers);
    // The exchange adds no change record, but it does save both list images, and element 1 is X as
    // it was before.
    EXPECT_EQ(list.history().size(), history);
    ASSERT_EQ(list.snapshot.size(), 2u);
    EXPECT_TRUE(tarnis_test::same_pixels(*list.snapshot[1], x));
}

TEST_F(Tarnis_MemoryCell, memory_to_current_recreates_the_image) {
    qor::image &source = add_random(9, 4, 1);
    source.markers.add_full(1, 2, 3, 4, false, 7);
    const qor::image m(source);
    op_current_to_memory(list);
    qor::image &im = add_random(5, 5, 2);
    im.info.name = "x.imp";
    const std::size_t history = list.history().size();

    op_memory_to_current(list);
    ASSERT_EQ(im.nx, 9);
    EXPECT_TRUE(tarnis_test::same_pixels(im, m));
    expect_plain_markers(im.markers, m.markers);
    // The info is reset along with the contents, while the name kept with the pixel data stays
    // that of the second image added.
    EXPECT_EQ(im.info.name, "Unnamed");
    EXPECT_EQ(im.data_const().name, "random2");
    EXPECT_EQ(list.history().size(), history + 1);
    ASSERT_EQ(list.snapshot.size(), 2u);
    // The snapshot still has the 5 pixel width from before the image was recreated at 9 x 4.
    EXPECT_EQ(list.snapshot[1]->nx, 5);
}

TEST_F(Tarnis_MemoryCell, image_to_memory_asks_for_the_image) {
    qor::image &a = add_random(4, 3, 1);
    qor::image &b = add_random(6, 2, 2);
    list.select(list.position_of(&b));
    // After a Cancel the cell stays free, the selection stays on b and no snapshot is taken.
    script->dialog("Image").cancel();
    op_image_to_memory(list);
    EXPECT_TRUE(MemoryCell.is_free());
    EXPECT_EQ(list.current(), &b);
    EXPECT_TRUE(list.snapshot.empty());

    // Picking row 0 also makes the first image current, which is why a is expected below although
    // b was selected.
    script->dialog("Image").select(1446, 0);
    op_image_to_memory(list);
    EXPECT_EQ(list.current(), &a);
    ASSERT_EQ(MemoryCell.data.size[0], 4);
    EXPECT_TRUE(same_bits(MemoryCell.data, a.data_const()));
    EXPECT_TRUE(same_bits(MemoryCell.roi, a.roi_mask()));
    expect_plain_markers(MemoryCell.markers, a.markers);
    EXPECT_EQ(list.snapshot.size(), 2u);
    EXPECT_EQ(script->remaining(), 0u);
}

} // namespace
