// The two alignments of image A onto image B, B picked through the chooser
// by caption.
#include "tarnis/operations/image_alignment.h"
#include "tarnis/operations/operation_frame.h"
#include "tarnis/operations/transform_operations.h"

#include "operation_fixtures.h"

#include "algorithms/core/power_spectrum.h"
#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using tarnis_test::smooth_image;

class Tarnis_ImageAlignment : public tarnis_test::operation_test {
  protected:
    // Plain pointers into the list: pair releases both images into it and sets these two again, so
    // a test that clears the list must call pair before it reads them.
    qor::image *a = nullptr;
    qor::image *b = nullptr;

    // A first (current), then B; the chooser picks B.
    void pair(std::unique_ptr<qor::image> first, std::unique_ptr<qor::image> second) {
        // The list has to be empty here, since select(0) and the index 1 of pick_b mean A and B
        // only when these two are the first images added.
        a = list.add(first.release(), true);
        b = list.add(second.release(), true);
        list.select(0);
    }
    // Queues an answer and opens nothing itself, so it has to come before the operation that shows
    // the chooser.
    void pick_b() { script->dialog("Image").select(1446, 1); }

    // The alignments hand their report out as a message, so the last one is taken; with no message
    // at all the result is an empty string and the comparisons fail on it.
    std::string report() {
        const auto all = messages();
        return all.empty() ? "" : all.back();
    }
    // The number after a label of the report.
    double value_after(const std::string &text, const std::string &label) {
        // The first match counts and blanks are part of the label: " Shift  X= " with two blanks
        // is the fractional shift, " Shift dX= " the whole one. A missing label fails the test but
        // still returns 0, so the remaining checks run.
        const std::size_t at = text.find(label);
        EXPECT_NE(at, std::string::npos) << label;
        return at == std::string::npos ? 0.0
                                       : std::strtod(text.c_str() + at + label.size(), nullptr);
    }
    // rms of A - B over the inside, relative to B's range there.
    double relative_rms(int border) {
        const auto &da = a->data_const();
        const auto &db = b->data_const();
        // The limits start beyond any pixel value, so the first pixel visited sets both.
        double sum = 0, lo = 1e300, hi = -1e300;
        int n = 0;
        // A shift or turn leaves pixels at A's edge with no counterpart in B, so a frame is left
        // out. With side 128 and border 8, 112 x 112 pixels are compared. The border must stay
        // below half the shorter side, or n is 0 and the quotient has no value.
        for (int y = border; y < da.size[1] - border; ++y)
            for (int x = border; x < da.size[0] - border; ++x) {
                const double d = da(x, y) - db(x, y);
                sum += d * d;
                lo = std::min(lo, double(db(x, y)));
                hi = std::max(hi, double(db(x, y)));
                ++n;
            }
        // Dividing by B's range makes the limits independent of the grey scale: 0.02 means an rms
        // of 2 percent of that range.
        return std::sqrt(sum / n) / (hi - lo);
    }
};

TEST_F(Tarnis_ImageAlignment, shift_only_onto_itself_reports_no_shift) {
    pair(smooth_image(96, 80), smooth_image(96, 80));
    pick_b();
    op_shift_only_alignment(list);
    const std::string text = report();
    // rfind with position 0 can match only at the start, so this is a starts-with test. The
    // whole-pixel part must be exactly 0, while the fractional line after it is only bounded.
    EXPECT_EQ(text.rfind(" Shift dX= 0     dY= 0\n Shift  X= ", 0), 0u) << text;
    EXPECT_LT(std::fabs(value_after(text, " Shift  X= ")), 0.05);
    EXPECT_LT(std::fabs(value_after(text, "      Y= ")), 0.05);
    EXPECT_EQ(list.current_index(), 0);
    // The snapshot holds one entry for each image of the list, so two images give two.
    EXPECT_EQ(list.snapshot.size(), 2u);
}

TEST_F(Tarnis_ImageAlignment, shift_only_moves_a_onto_b) {
    pair(smooth_image(128, 128), smooth_image(128, 128, 3, -2));
    // Without this a pair that already agreed would pass the check after the alignment and prove
    // nothing.
    ASSERT_GT(relative_rms(8), 0.04); // apart before
    pick_b();
    op_shift_only_alignment(list);
    // The reported shift is the one that carries A onto B: B was made with (3, -2) and the same
    // signs are expected.
    EXPECT_EQ(report().rfind(" Shift dX= 3     dY= -2\n", 0), 0u) << report();
    EXPECT_LT(relative_rms(8), 0.02);
    EXPECT_EQ(list.current_index(), 0);
}

TEST_F(Tarnis_ImageAlignment, smaller_b_or_cancel_changes_nothing) {
    using body = void (*)(qor::imagesList &);
    for (body op : {body(op_shift_only_alignment), body(op_mellin_alignment)}) {
        list.clear();
        list.snapshot.clear();
        // B lacks one row and the third image one column, so each direction has to cause the
        // refusal by itself.
        pair(smooth_image(40, 32), smooth_image(40, 31));
        list.add(smooth_image(39, 32).release(), true);
        save_undo_snapshot(list);
        // The address of the snapshot's pixels is kept, not their values: a snapshot taken anew
        // with equal pixels would still be noticed.
        const float *previous = list.snapshot[0]->data_const().data;
        const qor::image before(*a);
        // Messages of the previous operation would otherwise be counted in the comparison below.
        script->clear_shown();
        for (int pick : {1, 2}) {
            script->dialog("Image").select(1446, pick);
            op(list);
            EXPECT_EQ(list.current_index(), 0);
        }
        // The cancelled chooser must add no message, which is why two are expected after three
        // runs.
        script->dialog("Image").cancel();
        op(list);
        EXPECT_EQ(messages(), std::vector<std::string>(
                                  2, "Images have different dimensions. Procedure is terminated"));
        tarnis_test::expect_same_image(*a, before);
        EXPECT_EQ(list.current_index(), 0);
        EXPECT_EQ(list.snapshot[0]->data_const().data, previous);
    }
}

TEST_F(Tarnis_ImageAlignment, mellin_window_and_scale_law_at_256) {
    const float_store w = tarnis::mellin_window(256, 256);
    // The middle is at 128 and the window reaches 126 pixels from it; at 127 it is exactly zero.
    // One direction is tried along x and the opposite one along y.
    EXPECT_GT(w(128 + 126, 128), 0.0f);
    EXPECT_EQ(w(128 + 127, 128), 0.0f);
    EXPECT_GT(w(128, 128 - 126), 0.0f);
    EXPECT_EQ(w(128, 128 - 127), 0.0f);
    EXPECT_FLOAT_EQ(w(128, 128), 1.0f);
    // 127 is the radius where the window ends and 255 is the side less one. A step s of 0 gives
    // scale 1, s = 20 gives exp(-5.844 * 20 / 255), about 0.632, and a negative s gives a scale
    // above 1.
    for (float s : {-3.5f, 0.0f, 1.25f, 20.0f})
        EXPECT_FLOAT_EQ(tarnis::mellin_scale(256, 256, s),
                        std::exp(-(std::log(127.0f) + 1.0f) * s / 255.0f));
}

TEST_F(Tarnis_ImageAlignment, mellin_finds_a_turn_of_6_degrees) {
    // The sixth argument turns B by 6 degrees; both shifts stay 0.
    pair(smooth_image(256, 256), smooth_image(256, 256, 0, 0, 6));
    pick_b();
    op_mellin_alignment(list);
    const std::string text = report();
    // Only the size of the angle is checked here. Its direction is covered by relative_rms below,
    // as a turn the wrong way would move A further from B.
    EXPECT_NEAR(std::fabs(value_after(text, " Alpha= ")), 6.0, 1.0) << text;
    EXPECT_NEAR(value_after(text, "     Scale= "), 1.0, 0.03) << text;
    // At 6 degrees the middle of a side moves by about 128 * sin(6), or 13 pixels, so a border of
    // 40 keeps the comparison clear of the parts turned in from outside.
    EXPECT_LT(relative_rms(40), 0.02); // A turned onto B
    EXPECT_EQ(list.current_index(), 0);
}

TEST_F(Tarnis_ImageAlignment, mellin_report_and_markers) {
    pair(smooth_image(64, 48), smooth_image(64, 48, 1, 2));
    a->markers.clear();
    // Each value differs from what the alignment must leave behind: z and f are not 0, the marker
    // is inactive and the ids are 9 and 4, so a field left as it was shows up.
    a->markers.add_full(20, 10, 5, 7, false, 9);
    a->markers.add_full(30, 25, 6, 8, false, 4);
    a->markers.function_name = "P";
    a->markers.length_unit = "mm";
    pick_b();
    op_mellin_alignment(list);

    // Both markers survive the alignment but are made afresh: z and f zeroed, active set, ids
    // counted from 1. The assertion guards the at(k) calls that follow.
    ASSERT_EQ(a->markers.size(), 2);
    for (int k = 0; k < 2; ++k) {
        const marker m = a->markers.at(k);
        EXPECT_EQ(m.z, 0.0);
        EXPECT_EQ(m.f, 0.0);
        EXPECT_TRUE(m.active);
        EXPECT_EQ(m.id, k + 1);
    }
    EXPECT_TRUE(a->markers.x_present && a->markers.y_present);
    EXPECT_FALSE(a->markers.z_present || a->markers.f_present);
    // The function name and length unit belong to the old z, f and coordinates, and must be empty
    // afterwards.
    EXPECT_EQ(a->markers.function_name, "");
    EXPECT_EQ(a->markers.length_unit, "");

    const std::string text = report();
    std::size_t at = 0;
    for (const char *label : {" Rot dR= ",
                              "     Scale dS= ",
                              "\n Rot  R= ",
                              "     Scale  S= ",
                              "\n\n Alpha= ",
                              "     Scale= ",
                              "  ( ",
                              " )\n\n Shift dX= ",
                              "     dY= ",
                              "\n Shift  X= ",
                              "      Y= ",
                              "\n\nSpectrum: ",
                              " seconds\nPolarLog: ",
                              " seconds\nCrossCorr: ",
                              " seconds\nScalRot: ",
                              " seconds\n\n\n1: ",
                              " s\n2: ",
                              " s\n3: ",
                              " s\n4: ",
                              " s\n41 ",
                              " s\n42 ",
                              " s\n5: ",
                              " s\n6: ",
                              " s\n61 ",
                              " s\n62 ",
                              " s\n63 ",
                              " s\n7: ",
                              " s\n\nMellin: "}) {
        // Each search starts one character past the start of the previous match, so the labels
        // must occur in this order, and a repeated one cannot be satisfied twice by the same
        // place.
        const std::size_t next = text.find(label, at);
        ASSERT_NE(next, std::string::npos) << label << "\n" << text;
        at = next + 1;
    }
    // The nine characters are " seconds" and the line end, so nothing may follow the total.
    EXPECT_EQ(text.substr(text.size() - 9), " seconds\n");
    // True seconds, counted from the start: the total closes the progress.
    const double total = value_after(text, "Mellin: ");
    EXPECT_GE(total, value_after(text, "\n7: "));
    EXPECT_LT(total, 60.0);
    EXPECT_EQ(list.current_index(), 0);
}

TEST_F(Tarnis_ImageAlignment, tiny_images_stay_inside_their_stores) {
    struct tiny_case {
        void (*body)(qor::imagesList &);
        int nx, ny;
    };
    // The Mellin cases start at 4 because a side of 3 is refused before any work is done. The
    // shift has no such limit here and goes down to a single pixel.
    for (const tiny_case c :
         {tiny_case{op_shift_only_alignment, 1, 1}, tiny_case{op_shift_only_alignment, 2, 3},
          tiny_case{op_shift_only_alignment, 6, 5}, tiny_case{op_mellin_alignment, 4, 4},
          tiny_case{op_mellin_alignment, 7, 5}}) {
        SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny));
        list.clear();
        // B is a column wider than A, so the two stores differ in row length and an index computed
        // with the wrong width would go astray.
        pair(smooth_image(c.nx, c.ny), smooth_image(c.nx + 1, c.ny, 1, 0));
        pick_b();
        c.body(list);
        EXPECT_EQ(list.current_index(), 0);
        EXPECT_EQ(a->data_const().size[0], c.nx);
    }
}

TEST_F(Tarnis_ImageAlignment, mellin_refuses_a_side_of_3) {
    // One short side is enough for the refusal, although the other is 40. No answer is queued for
    // the chooser, as the size of A has to be checked before B is asked for.
    pair(smooth_image(3, 40), smooth_image(3, 40));
    const qor::image before(*a);
    op_mellin_alignment(list);
    EXPECT_EQ(messages(), std::vector<std::string>{"Image is too small. Procedure is terminated"});
    tarnis_test::expect_same_image(*a, before);
    // The refusal comes before the undo step, so no snapshot may exist.
    EXPECT_TRUE(list.snapshot.empty());
}

} // namespace

namespace {

// The decibels on the row workers: the same bits as power_spectrum_2d's own
// decibels then the shift, over random odd sizes, on one and on three workers.
// Noise has a flat spectrum, nearly all above the logarithm's threshold; a
// smooth image's lies mostly below it, in runs.
TEST(Tarnis_DecibelSpectrum, equals_the_plain_form_on_random_odd_sizes) {
    // A fixed seed gives the same noise in each run, so a failing size can be repeated.
    std::mt19937 random(17);
    std::uniform_real_distribution<float> value(-500, 3000);
    for (auto [nx, ny] : {std::pair{1, 1}, {5, 3}, {7, 9}, {33, 17}, {127, 65}})
        for (int workers : {1, 3})
            for (bool smooth : {false, true}) {
                SCOPED_TRACE(std::to_string(nx) + "x" + std::to_string(ny) + " on " +
                             std::to_string(workers) + (smooth ? ", smooth" : ""));
                float_store image(nx, ny);
                // Pixels lie row by row: k % nx is the column and k / nx the row. The smooth form
                // still gets a hundredth of the noise, so its weak frequencies are not exactly
                // zero.
                for (std::uint64_t k = 0; k < image.count; ++k)
                    image.data[k] = smooth
                                        ? 1000.0f * std::sin(0.11f * float(k % std::uint64_t(nx))) *
                                                  std::cos(0.07f * float(k / std::uint64_t(nx))) +
                                              0.01f * value(random)
                                        : value(random);
                // The reference works on a copy because the transform writes its result over its
                // input, and image is still needed for the calls below.
                float_store plain(nx, ny);
                plain = image;
                power_spectrum_2d(plain, true, false, true);
                // The floor comes before the shift, so the result starts at 0: -55 dB becomes 0
                // and 10 dB becomes 50.
                for (std::uint64_t k = 0; k < plain.count; ++k)
                    plain.data[k] = std::max(plain.data[k], -40.0f) + 40.0f;
                // The second image is independent noise, so spectra swapped or mixed by
                // decibel_spectra would not match their references.
                float_store pair(nx, ny), plain_pair(nx, ny);
                for (std::uint64_t k = 0; k < pair.count; ++k)
                    pair.data[k] = value(random);
                plain_pair = pair;
                power_spectrum_2d(plain_pair, true, false, true);
                for (std::uint64_t k = 0; k < plain_pair.count; ++k)
                    plain_pair.data[k] = std::max(plain_pair.data[k], -40.0f) + 40.0f;
                float_store alone(nx, ny);
                alone = image;
                algo::detail::force_row_workers(workers);
                tarnis::decibel_spectrum(alone);
                tarnis::decibel_spectra(image, pair);
                // The forced count is global to the process and has to be put back, or later tests
                // would run with it.
                algo::detail::force_row_workers(0);
                // Comparing bytes is stricter than comparing floats, which would take 0.0 and -0.0
                // as equal.
                EXPECT_EQ(std::memcmp(alone.data, plain.data, alone.count * sizeof(float)), 0);
                EXPECT_EQ(std::memcmp(image.data, plain.data, image.count * sizeof(float)), 0);
                EXPECT_EQ(std::memcmp(pair.data, plain_pair.data, pair.count * sizeof(float)), 0);
            }
}

// Every float around the point where the logarithm is skipped, and the ends.
TEST(Tarnis_DecibelSpectrum, shifted_decibels_equal_the_plain_formula) {
    // The floor of -40 dB is reached at v = 0.01, where 20 * log10(v) + 40 is 0; anything below
    // gives 0 as well. For example v = 1 gives 40, and 1e-6 is raised to 1e-5, giving -100 dB and
    // then 0.
    auto plain = [](float v) {
        return std::max(20.0f * std::log10(std::max(v, 1e-5f)), -40.0f) + 40.0f;
    };
    std::vector<float> values = {
        0.0f, -0.0f, -1.0f, 1e-6f, 1e-5f, 0.5f, 1.0f, 2.0f, std::numeric_limits<float>::infinity()};
    // nextafter steps through each float of the interval, some 430 thousand of them, so a
    // threshold off by a single step is found.
    for (float v = 0.0098f; v < 0.0102f; v = std::nextafter(v, 1.0f))
        values.push_back(v);
    for (float v : values)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(tarnis::shifted_decibels(v)),
                  std::bit_cast<std::uint32_t>(plain(v)))
            << v;
    // Checked apart from the others because a NaN has many bit patterns; only its being passed on
    // matters.
    EXPECT_TRUE(std::isnan(tarnis::shifted_decibels(std::nanf(""))));
}

} // namespace
