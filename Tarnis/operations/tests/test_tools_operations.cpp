// The Tools menu's bodies: dialogs and files chosen through the headless
// script, each result compared with its routine called directly on a copy.
#include "tarnis/dialogs/create_cards_dialog.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/operations/tools_operations.h"
#include "tarnis/pipeline/pipeline_state.h"

#include "operation_fixtures.h"

#include "algorithms/camera/correct_optical_distortion.h"
#include "algorithms/core/image_arithmetic.h"
#include "algorithms/core/pressure_ports.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/align_by_triangles.h"
#include "algorithms/markers/flat_field_correction.h"
#include "algorithms/markers/image_alignment.h"
#include "api/camera_features.h"
#include "api/generic_error.h"
#include "api/marker_files.h"
#include "ui/common_dialogs.h"
#include "varnok_test/log_capture.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace {

using tarnis_test::same_bits;
using ui::IDOK;

// Runs the bodies of the Tools menu with their dialogs, file choosers and message boxes answered
// in advance by a script. The usual pattern is to copy the image, apply the algorithm directly to
// the copy, run the body on the original and compare pixels and masks bit for bit. The copy has to
// be taken before the body runs, since the body works in place. Refusals and cancels are judged by
// the messages, the undo snapshot and the length of the history. The derived fixtures add marker
// grids for alignment and port files for the pressure correction.
class Tarnis_ToolsOperations : public tarnis_test::operation_test {
  protected:
    qor::image *a = nullptr;
    qor::image *b = nullptr;

    // A (current, with a few markers) and B of random values; positive values
    // with `positive`, so that B can serve as a flat field.
    void pair(int bx, int by, bool positive = false) {
        // B is added before A, so B is at position 0 and A at position 1; the positions given to
        // pick depend on this. With positive set, the values become 50 + |v|, at least 50, which
        // keeps them away from zero as divisors.
        b = &add_random(bx, by, 12);
        a = &add_random(24, 18, 11);
        if (positive)
            for (qor::image *im : {a, b})
                for (std::uint64_t k = 0; k < im->data().count; ++k)
                    im->data().data[k] = 50.0f + std::fabs(im->data().data[k]);
    }
    // The chooser picks the image at this position.
    void pick(int position) { script->dialog("Image").select(1446, position); }

    std::string path(const std::string &name) const { return home / name; }
    void write(const std::string &name, const std::string &text) const {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a body opens it.
        std::ofstream(path(name)) << text;
    }

    // The first file dialog shown.
    const ui::shown_record *file_dialog() {
        for (const ui::shown_record &r : script.shown())
            if (r.kind == ui::shown_kind::file)
                return &r;
        // Null means that no file dialog has been recorded; the macro alignment test relies on
        // this to show that no file was asked for.
        return nullptr;
    }

    // A previous undo step, to see whether a body replaced it.
    const float *previous_step() {
        save_undo_snapshot(list);
        // The address of the pixel buffer serves as the identity of the snapshot: a body that
        // leaves the undo step alone leaves this pointer unchanged. Tests compare it and do not
        // read through it.
        return list.snapshot[0]->data_const().data;
    }
};

// --- Summary ---

TEST_F(Tarnis_ToolsOperations, summary_shows_the_record_and_keeps_the_mode) {
    qor::image &im = add_random(31, 17, 3);
    const qor::image before(im);
    image_stats expected;
    // The two records are compared with memcmp below, so whatever the routine does not write must
    // start from a defined state.
    clear_image_stats(expected);
    image_summary_statistics(im.data_const(), im.bkgr_const(), im.roi_mask(), expected, 1);
    bool compared = false;
    script->dialog("Statistics Summary Conditions").click(1438);
    // The check runs inside op_summary, while the report window exists. The flag starts as false,
    // so a report that is not shown at all fails the test as well, and the cast to a reference
    // throws if the window has another type.
    script->dialog("Image Summary Statistics").then([&](ui::window &w) {
        compared = std::memcmp(&dynamic_cast<Stat &>(w).stats, &expected, sizeof expected) == 0;
    });
    const std::size_t history = list.history().size();
    op_summary(list);
    EXPECT_TRUE(compared);
    EXPECT_EQ(CStatStart::statics.advanced, 1);
    EXPECT_TRUE(list.snapshot.empty());
    EXPECT_EQ(list.history().size(), history);
    tarnis_test::expect_same_image(im, before);

    // The next run starts from "advanced"; Cancel shows no report.
    script->dialog("Statistics Summary Conditions")
        .then([](ui::window &w) { EXPECT_EQ(dynamic_cast<CStatStart &>(w).advanced, 1); })
        .cancel();
    op_summary(list);
    // Two windows from the first run, the conditions and the report, and one from the cancelled
    // second run.
    EXPECT_EQ(script.shown().size(), 3u);
}

// --- The three two-image corrections ---

TEST_F(Tarnis_ToolsOperations, dark_field_subtracts_everywhere_and_keeps_b) {
    pair(24, 18);
    const qor::image before_b(*b);
    qor::image expected(*a);
    // The loop goes over all pixels without looking at a mask, so background pixels and pixels
    // outside the ROI are expected to be subtracted too.
    for (std::uint64_t k = 0; k < expected.data().count; ++k)
        expected.data().data[k] -= b->data_const().data[k];
    pick(0);
    op_dark_field_subtraction(list);
    EXPECT_TRUE(same_bits(a->data_const(), expected.data_const()));
    tarnis_test::expect_same_masks(*a, expected);
    tarnis_test::expect_same_image(*b, before_b);
    EXPECT_EQ(list.current(), a);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Tarnis_ToolsOperations, other_sizes_are_refused_after_the_snapshot) {
    struct refusal {
        void (*body)(qor::imagesList &);
        const char *text;
    };
    // Division words its refusal differently from the other two, so the text is part of each case.
    const refusal cases[] = {
        {op_dark_field_subtraction, "Images have different dimensions. Procedure is terminated"},
        {op_flat_field_correction, "Images have different dimensions. Procedure is terminated"},
        {op_divide_image, "Images Have Different Dimensions"},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.text);
        list.clear();
        list.snapshot.clear();
        // B is 23 pixels wide and A is 24; one column is enough for the refusal.
        pair(23, 18, true);
        const qor::image before(*a);
        const std::size_t history = list.history().size();
        script->clear_shown();
        pick(0);
        c.body(list);
        EXPECT_EQ(messages(), std::vector<std::string>{c.text});
        tarnis_test::expect_same_image(*a, before);
        EXPECT_EQ(list.current(), a);
        // The undo step holds a copy of A.
        ASSERT_EQ(list.snapshot.size(), 2u);
        tarnis_test::expect_same_image(*list.snapshot[1], before);
        // The history grows by one even though the operation is refused, in contrast to a
        // cancelled chooser, which leaves it as it was.
        EXPECT_EQ(list.history().size(), history + 1);
    }
}

TEST_F(Tarnis_ToolsOperations, flat_field_and_division_equal_their_routines) {
    struct two_image_case {
        void (*body)(qor::imagesList &);
        void (*direct)(qor::image &, const qor::image &);
        int picked; // 0: B, 1: A itself, read from a copy
    };
    // The lambdas capture nothing, so they convert to the plain function pointers that the table
    // holds.
    const auto flat = [](qor::image &x, const qor::image &y) {
        flat_field_correction(x.data(), x.bkgr(), y.data_const(), y.bkgr_const());
    };
    const auto divide = [](qor::image &x, const qor::image &y) {
        divide_image(x.data(), x.bkgr_const(), x.roi_mask(), y.data_const(), y.bkgr_const(),
                     y.roi_mask());
    };
    const two_image_case cases[] = {
        {op_flat_field_correction, flat, 0},
        {op_flat_field_correction, flat, 1},
        {op_divide_image, divide, 0},
        {op_divide_image, divide, 1},
    };
    for (const two_image_case &c : cases) {
        SCOPED_TRACE(c.picked);
        list.clear();
        pair(24, 18, true);
        // A smooth flat field with a few unusable pixels.
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 24; ++x)
                b->data()(x, y) = 100.0f + float(x + 2 * y) + ((x * y) % 37 == 5 ? 500.0f : 0.0f);
        // By now B is the ramp 100 + x + 2y, with 500 added where x * y leaves 5 modulo 37: pixel
        // (5, 1) holds 107 + 500 = 607. The copy has to be taken after this fill, or the
        // comparison at the end would fail.
        const qor::image before_b(*b);
        qor::image expected(*a);
        // A separate copy is the second operand, because with A picked the routine would otherwise
        // read pixels that it has already overwritten.
        const qor::image by(c.picked ? *a : *b);
        c.direct(expected, by);
        // If the routine changed nothing, a body that does nothing would pass the comparison
        // below; this rules that out.
        ASSERT_FALSE(same_bits(expected.data_const(), a->data_const()));
        pick(c.picked);
        c.body(list);
        EXPECT_TRUE(same_bits(a->data_const(), expected.data_const()));
        tarnis_test::expect_same_masks(*a, expected);
        if (!c.picked)
            tarnis_test::expect_same_image(*b, before_b);
        EXPECT_EQ(list.current(), a);
        EXPECT_EQ(list.snapshot.size(), 2u);
    }
}

TEST_F(Tarnis_ToolsOperations, cancelled_chooser_changes_nothing) {
    for (auto body : {op_dark_field_subtraction, op_flat_field_correction, op_divide_image}) {
        list.clear();
        pair(24, 18);
        const float *previous = previous_step();
        const qor::image before(*a);
        // The length is taken after previous_step, so whatever saving that undo step does to the
        // history is not counted against the body.
        const std::size_t history = list.history().size();
        script->dialog("Image").cancel();
        body(list);
        tarnis_test::expect_same_image(*a, before);
        EXPECT_EQ(list.current(), a);
        EXPECT_EQ(list.snapshot[0]->data_const().data, previous);
        EXPECT_EQ(list.history().size(), history);
    }
}

// --- Optical distortion ---

TEST_F(Tarnis_ToolsOperations, distortion_reads_the_camera_file_and_checks_it) {
    struct camera_case {
        const char *file;
        const char *message; // null: accepted
        double cx, cy;       // passed when accepted
    };
    // The centre is cut to whole pixels before the check. On a width of 512, 1.9 becomes 1 and
    // 510.9 becomes 510, and both pass, while 0.9 becomes 0 and is refused, as is 511. The value
    // 1e300 does not fit an int and must still end in the refusal. One nonzero coefficient out of
    // a2 and a4 is enough.
    const camera_case cases[] = {
        {"a2=0\na4=0.0001\ncx=1.9\ncy=100\n", nullptr, 1, 100},
        {"a4=0.0001\ncx=0.9\ncy=100\n", "Optical Center is Out of BitMap Plane!", 0, 0},
        {"a2=1e-7\ncx=510.9\ncy=20.5\n", nullptr, 510, 20},
        {"a2=1e-7\ncx=511\ncy=20\n", "Optical Center is Out of BitMap Plane!", 0, 0},
        {"a2=1e-7\ncx=200\ncy=1e300\n", "Optical Center is Out of BitMap Plane!", 0, 0},
        {"a2=0\na4=0\ncx=200\n", "Optical Distortion Parameters a2, a4 are Absent!", 0, 0},
        // Without a centre: clear()'s 255.5, truncated.
        {"a2=2e-7\n", nullptr, 255, 255},
    };
    for (const camera_case &c : cases) {
        SCOPED_TRACE(c.file);
        list.clear();
        auto made = tarnis_test::smooth_image(512, 300);
        made->markers.add_xy(40.5, 30.25, true, 1);
        made->markers.add_xy(480, 250, true, 2);
        qor::image &im = *list.add(made.release(), true);
        list.select(0);
        // The undo step is saved again for each case, since an accepted case replaces it.
        const float *previous = previous_step();
        const qor::image before(im);
        write("lens.cam", std::string("[camera]\n") + c.file);
        script->clear_shown();
        script->file({path("lens.cam")});
        op_optical_distortion(list);
        const ui::shown_record *asked = file_dialog();
        // The record is dereferenced next, so a missing file dialog has to end the test here.
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->file_name, "*.cam");
        EXPECT_EQ(asked->filters,
                  (std::vector<ui::filter_entry>{{"Camera parameters files (*.cam)", {"*.cam"}}}));
        if (c.message) {
            EXPECT_EQ(messages(), std::vector<std::string>{c.message});
            tarnis_test::expect_same_image(im, before);
            // A refused file leaves the previous undo step in place, unlike the size refusals of
            // the two-image corrections, which come after the snapshot.
            EXPECT_EQ(list.snapshot[0]->data_const().data, previous);
            continue;
        }
        qor::cameraFeatures camera;
        // The coefficients come from the same reader the body is expected to use, so rounding in
        // the text cannot cause a difference. The centre comes from the table instead, which is
        // what checks the truncation.
        read_camera_file(path("lens.cam"), camera);
        qor::image expected(before);
        correct_optical_distortion(expected.data(), expected.bkgr(), expected.roi(),
                                   expected.markers, c.cx, c.cy, camera.a2, camera.a4);
        EXPECT_TRUE(messages().empty());
        EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
        tarnis_test::expect_same_masks(im, expected);
        EXPECT_EQ(im.markers.at(0).x, expected.markers.at(0).x);
        // Proves that the distortion really moves a marker, so the equality above is not met by
        // two untouched images.
        EXPECT_NE(im.markers.at(0).x, before.markers.at(0).x);
        EXPECT_NE(list.snapshot[0]->data_const().data, previous);
    }
    // Cancel: nothing.
    const qor::image before(*list.current());
    script->file_cancel();
    op_optical_distortion(list);
    tarnis_test::expect_same_image(*list.current(), before);
}

// --- Image alignment ---

class Tarnis_MarkerAlignment : public Tarnis_ToolsOperations {
  protected:
    // B, then A = B moved by (1.5, -1), each with twelve markers on a grid;
    // A's markers listed in the opposite order. A is current.
    void SetUp() override {
        // The base fixture has to be set up first, because the list filled below comes from it.
        Tarnis_ToolsOperations::SetUp();
        auto second = tarnis_test::smooth_image(64, 56, 0, 0, 0, "b");
        auto first = tarnis_test::smooth_image(64, 56, 1.5, -1, 0, "a");
        const auto grid_x = [](int k) { return 8.0 + (k * 8) % 48 + k % 3; };
        const auto grid_y = [](int k) { return 8.0 + (k * 10) % 40 + (k * 7) % 5; };
        // For k = 7 the grid gives x = 8 + 8 + 1 = 17 and y = 8 + 30 + 4 = 42. In B that marker
        // has id 8; in A it lies at (18.5, 41) with id 5. For no k do the list positions or the
        // ids of the two images agree, so markers can be paired by place but not by order or
        // number.
        for (int k = 0; k < 12; ++k)
            second->markers.add_xy(grid_x(k), grid_y(k), true, k + 1);
        for (int k = 11; k >= 0; --k)
            first->markers.add_xy(grid_x(k) + 1.5, grid_y(k) - 1, true, 12 - k);
        b = list.add(second.release(), true);
        a = list.add(first.release(), true);
        list.select(1);
    }
    // The chooser picks B; the dialog with the method's boxes, then "Show
    // errors" off and "Show INFO" as given.
    void alignment(int info, int polynomial, int micro, int fixed = 0, int fenwa = 0) {
        // The answers are queued in the order in which the body asks: first the reference, then
        // the method. The two boxes with defaults stay off unless a test names them.
        pick(0);
        script->dialog("Image Alignment")
            .check(1576, polynomial)
            .check(1746, micro)
            .check(1607, fenwa)
            .check(1711, fixed)
            .check(1458, 0)
            .check(2170, info);
    }
    // A copy of A aligned directly onto B.
    qor::image macro(int fixed, int skip) {
        // Works from the present state of A, so it has to be called before the body changes A. The
        // reference markers are copied too, which keeps B unchanged by the direct call.
        qor::image x(*a);
        qor::markersArray ref = b->markers;
        int result = 0;
        align_images(x.data(), x.bkgr(), x.roi(), x.markers, b->data_const(), b->bkgr_const(),
                     b->roi_mask(), ref, fixed, 1, 9, 10, 0, skip, &result, "a", "b", false);
        return x;
    }
};

TEST_F(Tarnis_MarkerAlignment, macro_passes_the_marker_count_and_the_polynomial_switch) {
    struct macro_case {
        int fixed_box, polynomial_box;
        int fixed, skip;
    };
    // Without "Polynomial" only the displacement box enables OK.
    const macro_case cases[] = {{0, 1, 0, 0}, {1, 1, 4, 0}, {0, 0, 0, 1}};
    const qor::image start(*a);
    const qor::image before_b(*b);
    // Were the results for 0 and 4 fixed markers equal, the first two cases could not show that
    // the number is passed on.
    ASSERT_FALSE(same_bits(macro(0, 0).data_const(), macro(4, 0).data_const()));
    for (const macro_case &c : cases) {
        SCOPED_TRACE(c.fixed);
        *a = start;
        const qor::image expected = macro(c.fixed, c.skip);
        alignment(1, c.polynomial_box, 0, c.fixed_box, c.skip);
        varnok_test::log_capture log;
        op_image_alignment(list);
        // With the displacement box on, the missing file is noted in the log, and the next check
        // shows that no file dialog is opened for it.
        EXPECT_EQ(log.contains("no displacement file"), c.skip == 1);
        EXPECT_EQ(file_dialog(), nullptr);
        EXPECT_TRUE(same_bits(a->data_const(), expected.data_const()));
        tarnis_test::expect_same_masks(*a, expected);
        EXPECT_EQ(a->markers.at(0).x, expected.markers.at(0).x);
        EXPECT_EQ(list.current(), a);
        tarnis_test::expect_same_image(*b, before_b);
        EXPECT_EQ(CAlignment::switches.m_no_trans, c.polynomial_box);
        EXPECT_EQ(CAlignment::switches.m_immediate, 0);
    }
    EXPECT_TRUE(same_bits(a->data_const(), start.data_const())); // skipped
}

TEST_F(Tarnis_MarkerAlignment, micro_calls_the_triangle_alignment) {
    qor::image expected(*a);
    // The triangle alignment gets the markers of the reference as well. They are taken from a
    // copy, and the markers of B are later compared with that copy.
    qor::image ref(*b);
    int terminated = 0;
    ASSERT_TRUE(align_by_triangles(expected.data(), expected.bkgr(), expected.roi(),
                                   expected.markers, ref.data_const(), ref.bkgr_const(),
                                   ref.roi_mask(), ref.markers, 9, &terminated, "a", "b", 0));
    alignment(1, 0, 1);
    op_image_alignment(list);
    EXPECT_TRUE(same_bits(a->data_const(), expected.data_const()));
    tarnis_test::expect_same_masks(*a, expected);
    EXPECT_EQ(b->markers.at(0).x, ref.markers.at(0).x);
    EXPECT_EQ(list.current(), a);
}

TEST_F(Tarnis_MarkerAlignment, info_off_is_quiet_and_restores_quiet_mode) {
    // Three markers of A and none fixed: the alignment would tell.
    while (a->markers.size() > 3)
        a->markers.erase(2);
    // The global is tested from two starting values, 0 here and 2 further down, so a body that
    // simply set it to 0 on leaving would be caught.
    quiet_mode = 0;
    alignment(0, 1, 0);
    op_image_alignment(list);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(quiet_mode, 0);
    // The same three markers with "Show INFO" on do give messages, which proves that the silent
    // run had something to suppress.
    alignment(1, 1, 0);
    op_image_alignment(list);
    EXPECT_FALSE(messages().empty());

    // A throw inside the alignment restores it too, and A is current again.
    quiet_mode = 2;
    // A 3 x 3 ROI no longer fits the 64 x 56 image, which makes the triangle alignment throw.
    a->roi().resize(3, 3);
    alignment(0, 0, 1);
    EXPECT_THROW(op_image_alignment(list), qor::GenericError);
    EXPECT_EQ(quiet_mode, 2);
    EXPECT_EQ(list.current(), a);
    // The variable is global and outlives the test, so it is put back for the tests that follow.
    quiet_mode = 0;
}

TEST_F(Tarnis_MarkerAlignment, refusals_and_cancels_keep_the_previous_snapshot) {
    struct refusal {
        qor::image *cleared;
        bool chooser_cancelled, dialog_cancelled;
        const char *text;
    };
    const refusal cases[] = {
        {a, false, false, "Markers on the First Image are Absent. Procedure is terminated"},
        {b, false, false, "Markers on the Second Image are Absent. Procedure is terminated"},
        {nullptr, true, false, nullptr},
        {nullptr, false, true, nullptr},
    };
    const qor::markersArray markers_a = a->markers, markers_b = b->markers;
    for (const refusal &c : cases) {
        // Both marker lists are restored first, because the case before may have cleared one of
        // them.
        a->markers = markers_a;
        b->markers = markers_b;
        if (c.cleared)
            c.cleared->markers.clear();
        const float *previous = previous_step();
        const qor::image before(*a);
        script->clear_shown();
        if (c.chooser_cancelled)
            script->dialog("Image").cancel();
        else
            pick(0);
        if (c.dialog_cancelled)
            script->dialog("Image Alignment").cancel();
        op_image_alignment(list);
        EXPECT_EQ(messages(),
                  c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        tarnis_test::expect_same_image(*a, before);
        EXPECT_EQ(list.current(), a);
        EXPECT_EQ(list.snapshot[0]->data_const().data, previous);
    }
}

// --- Pressure ports ---

class Tarnis_PressurePorts : public Tarnis_ToolsOperations {
  protected:
    qor::image *im = nullptr;

    void SetUp() override {
        Tarnis_ToolsOperations::SetUp();
        im = &add_random(40, 30, 21);
        // The values climb from 0.50 to 0.89 and repeat after 40 elements, which is the width of
        // the image.
        for (std::uint64_t k = 0; k < im->data().count; ++k)
            im->data().data[k] = 0.01f * float(k % 40) + 0.5f;
        // The card choice lives in a global that the body writes, so it is reset before and after
        // each test to keep one from affecting another.
        tarnis::Pipeline.OutputCards = {};
    }
    void TearDown() override {
        tarnis::Pipeline.OutputCards = {};
        Tarnis_ToolsOperations::TearDown();
    }
    // A marker file of `count` active ports, function "Cp".
    void ports_file(int count) {
        qor::markersArray ports;
        // Port 0 lies at (5, 4) with value 0.3 and port 5 at (35, 24) with 0.3 + 0.02 * 25 = 0.8.
        // Six is the most that fits: a seventh would have x = 41 on an image 40 pixels wide.
        for (int k = 0; k < count; ++k)
            ports.add_full(5 + 6 * k, 4 + 4 * k, 0, 0.3 + 0.02 * k * k, true, k + 1);
        ports.function_name = "Cp";
        write_markers_xml(path("ports.mrk"), ports);
    }
    void choose_cards(int ii, int p, int pp, int cp, int t) {
        CCreateCards cards;
        cards.m_ii = ii;
        cards.m_p = p;
        cards.m_pp = pp;
        cards.m_cp = cp;
        cards.m_t = t;
        // The cards reach the body through the saved settings, as op_pressure_ports is given
        // nothing but the list.
        cards.write_settings();
    }
    void add_card(const char *name) {
        list.add(tarnis_test::make_image(4, 4, 3, name).release(), true);
        // The image to be corrected is made current again, so that the body works on it and not on
        // the new card.
        list.select(list.position_of(im));
    }
};

TEST_F(Tarnis_PressurePorts, message_names_the_present_chosen_cards_in_order) {
    struct cards_case {
        std::array<int, 5> chosen; // ii, p, pp, cp, t
        std::vector<const char *> present;
        const char *text;
    };
    // A name appears when its card is both chosen and present. In the last case Pressure is chosen
    // but absent and Irefe_Isens is present but not chosen, which leaves "T Cp ". The names come
    // in a fixed order, with T before P_Pstat, whatever the order in the list. The function name
    // from the port file follows after " / ".
    const cards_case cases[] = {
        {{0, 0, 0, 0, 0}, {"Pressure"}, " / Cp"},
        {{1, 1, 1, 1, 1}, {}, " / Cp"},
        {{1, 1, 1, 1, 1},
         {"Cp", "P_Pstat", "T", "Pressure", "Irefe_Isens"},
         "Irefe_Isens Pressure T P_Pstat Cp  / Cp"},
        {{0, 1, 0, 1, 1}, {"Cp", "T", "Irefe_Isens"}, "T Cp  / Cp"},
    };
    ports_file(6);
    for (const cards_case &c : cases) {
        SCOPED_TRACE(c.text);
        // Runs backwards because removing an entry shifts those behind it.
        for (int k = list.count() - 1; k >= 0; --k)
            if (list.at(k) != im)
                list.remove(k, false);
        for (const char *name : c.present)
            add_card(name);
        choose_cards(c.chosen[0], c.chosen[1], c.chosen[2], c.chosen[3], c.chosen[4]);
        script->clear_shown();
        // The queue follows the path of the body: the conditions, the port file, the message with
        // the cards, then the report.
        script->dialog("Correction in situ (Field by Gages)");
        script->file({path("ports.mrk")});
        script->answer(IDOK);
        script->dialog("Pressure Port Approximation Data");
        op_pressure_ports(list);
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages()[0], c.text);
        EXPECT_EQ(tarnis::Pipeline.OutputCards, c.chosen);
    }
}

TEST_F(Tarnis_PressurePorts, correction_equals_its_routine_and_reports_the_table) {
    ports_file(6);
    qor::markersArray ports;
    // The ports are read back from the file, so the direct call works with the same numbers the
    // body gets, including any rounding in the text.
    read_markers_xml(path("ports.mrk"), ports);
    qor::image expected(*im);
    auto table = std::make_unique<pport_table>();
    init_pport_table(*table);
    int regime = 1;
    correct_by_pressure_ports(expected.data(), expected.bkgr_const(), expected.roi_mask(), ports,
                              *table, regime, 2, 9.5f);
    // The regime is passed as a variable and must still be 1 after the call; the comparison is
    // meant for that path.
    ASSERT_EQ(regime, 1);
    ASSERT_FALSE(same_bits(expected.data_const(), im->data_const()));
    bool same_table = false;
    // The diameter 9.5, the order 2 and the regime 1 have to match the arguments of the direct
    // call above.
    script->dialog("Correction in situ (Field by Gages)")
        .set(1441, "9.5")
        .click(1443)
        .check(1414, 1);
    script->file({path("ports.mrk")});
    script->answer(IDOK);
    script->dialog("Pressure Port Approximation Data").then([&](ui::window &w) {
        same_table = std::memcmp(&dynamic_cast<PPortDataOut &>(w).table, table.get(),
                                 sizeof(pport_table)) == 0;
    });
    op_pressure_ports(list);
    EXPECT_TRUE(same_bits(im->data_const(), expected.data_const()));
    EXPECT_TRUE(same_table);
    EXPECT_EQ(CPPStart::statics.m_order, 2);
    EXPECT_EQ(CPPStart::statics.m_regime, 1);
    EXPECT_EQ(list.snapshot.size(), 1u);
}

TEST_F(Tarnis_PressurePorts, failed_fit_shows_no_report) {
    // A single port is too little for the fit, so the pixels must stay as they were.
    ports_file(1);
    const qor::image before(*im);
    script->dialog("Correction in situ (Field by Gages)").check(1414, 1);
    script->file({path("ports.mrk")});
    script->answer(IDOK);
    op_pressure_ports(list);
    for (const ui::shown_record &r : script.shown())
        EXPECT_NE(r.name, "Pressure Port Approximation Data");
    EXPECT_TRUE(same_bits(im->data_const(), before.data_const()));
    EXPECT_EQ(messages().size(), 2u); // the cards, then the refusal
}

TEST_F(Tarnis_PressurePorts, cancels_keep_the_previous_snapshot) {
    const float *previous = previous_step();
    const qor::image before(*im);
    const std::size_t history = list.history().size();
    script->dialog("Correction in situ (Field by Gages)").cancel();
    op_pressure_ports(list);
    // The second run gets past the conditions and is cancelled at the file. The diameter typed
    // there is still kept for the next time, as the check for 12 shows, although the image is
    // untouched.
    script->dialog("Correction in situ (Field by Gages)").set(1441, "12");
    script->file_cancel();
    op_pressure_ports(list);
    const ui::shown_record *asked = file_dialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->file_name, "*.mrk");
    EXPECT_EQ(asked->filters,
              (std::vector<ui::filter_entry>{{"Markers files (*.mrk)", {"*.mrk"}}}));
    EXPECT_EQ(CPPStart::statics.m_diameter, 12.0f);
    tarnis_test::expect_same_image(*im, before);
    EXPECT_EQ(list.snapshot[0]->data_const().data, previous);
    EXPECT_EQ(list.history().size(), history);
    EXPECT_TRUE(messages().empty());
}

} // namespace
