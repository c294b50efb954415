// The pressure field of the four wind-off and wind-on images.
#include "dialog_fixture.h"
#include "entry_scenes.h"
#include "make_p.h"

#include "qor/processing_entries.h"
#include "qor/psp_calibration.h"

#include "api/generic_error.h"
#include "api/settings.h"
#include "ui/cursor.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The names under which the entry looks up its sources; taking wind_on_refe away is enough to stop
// it.
const char *const sources[] = {"wind_off_sens", "wind_on_sens", "wind_off_refe", "wind_on_refe"};

class Qor_MakeP : public qor_test::dialog_test {
  protected:
    qor::imagesList images{true};
    qor::field_data<double> data;

    void SetUp() override {
        dialog_test::SetUp();
        // The conversion in plain_ratio reads this same shared data, so it is reset first and then
        // given fixed pressures; values left by an earlier test could change the result.
        qor::flowFeatures &flow = get_flow();
        flow.reset();
        flow.p_unit = "Pa";
        flow.wind_off_p = 1e5;
        flow.static_p = 9e4;
        flow.dynamic_p = 2e4;
        unsigned seed = 1;
        for (const char *name : sources) {
            // A different seed for each source keeps the four apart, so a swap in the ratio would
            // be noticed.
            qor::image *im = qor_test::random_image(21, 13, name, seed++);
            im->markers.add_xy(3, 4, true, 1);
            images.add(im, false);
        }
        images.select(0);
    }
    // The step flags of the dialog's section, all others left at their defaults.
    static void flags(std::initializer_list<std::pair<const char *, int>> values) {
        for (auto [key, v] : values)
            write_int_setting("MakeFieldCp", key, v);
    }
    void add(qor::image *im) { images.add(im, false); }
    std::vector<float> pixels(const std::string &name) {
        return pixels_of(*images.find_image(name));
    }
    static std::vector<float> pixels_of(const qor::image &im) {
        // Background pixels turn into -1, so a change in the mask shows up when only the values
        // are compared.
        std::vector<float> out;
        for (int y = 0; y < im.ny; ++y)
            for (int x = 0; x < im.nx; ++x)
                out.push_back(im.bkgr_const()(x, y) ? -1.0f : im.data_const()(x, y));
        return out;
    }
    // The plain ratio of the four sources, converted.
    std::vector<float> plain_ratio(int field_idx) {
        // W is a copy, so the image in the list stays as it is. The values 60, 40, 50 and 45,
        // taken in the order of the four calls, give 60 / 40 / 50 * 45 = 1.35. The order of the
        // steps matters because the result is compared exactly and float rounding depends on it.
        qor::image W(*images.find_image("wind_off_sens"));
        W.divide_image(*images.find_image("wind_on_sens"));
        W.divide_image(*images.find_image("wind_off_refe"));
        W.multiply_image(*images.find_image("wind_on_refe"));
        qor::convert_options o;
        o.field_idx = field_idx;
        convert_ratio_to_pressure(W, o, get_paint(), get_flow());
        return pixels_of(W);
    }
};

TEST_F(Qor_MakeP, missing_source_and_cancel) {
    bool verbose = false;
    images.remove("wind_on_refe", false);
    // The sources are checked before a dialog opens, so the entry returns false with nothing
    // shown.
    EXPECT_FALSE(ext_make_p(images, data, verbose));
    EXPECT_TRUE(script.shown().empty());
    add(qor_test::random_image(21, 13, "wind_on_refe", 9));
    script->dialog("Make Field P").cancel();
    EXPECT_FALSE(ext_make_p(images, data, verbose));
    EXPECT_FALSE(verbose); // the dialog's verbose is 1
    EXPECT_EQ(images.count(), 4);
    EXPECT_TRUE(nothing_stored());
}

TEST_F(Qor_MakeP, every_step_off_gives_the_plain_ratio) {
    for (int field_idx : {3, 0}) {
        SCOPED_TRACE(field_idx);
        flags({{"verbose", 0}});
        write_int_setting("ConvertCp", "field_idx", field_idx);
        // verbose starts as true, so the false seen after the run must have been set by the entry.
        bool verbose = true;
        script->dialog("Make Field P");
        ASSERT_TRUE(ext_make_p(images, data, verbose));
        EXPECT_FALSE(verbose);
        const std::string name = convert_field_name(field_idx);
        const std::vector<float> result = pixels(name);
        EXPECT_EQ(result, plain_ratio(field_idx));
        EXPECT_EQ(std::count(result.begin(), result.end(), -1.0f), 0);
        EXPECT_EQ(images.current(), images.find_image(name));
        for (const char *s : sources) {
            ASSERT_EQ(images.find_image(s)->markers.size(), 1) << s;
            EXPECT_EQ(images.find_image(s)->markers.markers[0].x, 3);
        }
        EXPECT_EQ(ui::wait_cursor_count(), 0);
    }
    // Four sources and one result for each of the two field kinds.
    EXPECT_EQ(images.count(), 6);
}

TEST_F(Qor_MakeP, verbose_keeps_five_images_once) {
    const std::vector<std::string> kept{"wind_off_sens_aligned", "wind_on_sens_aligned",
                                        "wind_off_refe_aligned", "wind_on_refe_aligned", "Cp"};
    for (int run = 0; run < 2; ++run) {
        bool verbose = false;
        script->dialog("Make Field P");
        ASSERT_TRUE(ext_make_p(images, data, verbose));
        EXPECT_TRUE(verbose);
        // Four sources and five kept images. The second run has to replace the images of the
        // first, or the count would reach 14.
        EXPECT_EQ(images.count(), 9);
        for (const std::string &name : kept)
            EXPECT_NE(images.find_image(name), nullptr) << name;
    }
    // Alignment is off by default, so the aligned image still equals its source.
    EXPECT_EQ(pixels("wind_on_refe_aligned"), pixels("wind_on_refe"));
}

TEST_F(Qor_MakeP, alignment_failure_makes_no_result) {
    flags({{"alignment_enable", 1}, {"verbose", 0}});
    for (const char *s : sources)
        images.find_image(s)->markers.clear();
    bool verbose = true;
    script->dialog("Make Field P");
    EXPECT_FALSE(ext_make_p(images, data, verbose));
    EXPECT_FALSE(verbose);
    EXPECT_EQ(images.find_image("Cp"), nullptr);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

// The undo record is of the source whose markers the run changed.
TEST_F(Qor_MakeP, undo_restores_the_marked_source_mended) {
    images.clear();
    for (const char *s : sources)
        add(qor_test::dotted_image(21, 13, s, {{5, 5}, {15, 7}}));
    images.select(0);
    flags({{"automark_enable", 1}, {"verbose", 0}});
    write_int_setting("Automark", "markers_width", 4);
    bool verbose = false;
    script->dialog("Make Field P");
    ASSERT_TRUE(ext_make_p(images, data, verbose));
    for (const char *s : sources)
        EXPECT_EQ(images.find_image(s)->markers.size(), 2) << s;
    const std::vector<float> pixels_before = pixels("wind_on_refe");
    images.undo();
    // One undo takes the two markers from wind_on_refe and the result Cp out of the list, while
    // wind_off_refe keeps its markers.
    EXPECT_EQ(images.find_image("wind_on_refe")->markers.size(), 0);
    EXPECT_EQ(images.find_image("wind_off_refe")->markers.size(), 2);
    EXPECT_EQ(pixels("wind_on_refe"), pixels_before);
    EXPECT_EQ(images.find_image("Cp"), nullptr);
}

// Both thresholds are entered in raw counts and moved onto the corrected scale.
TEST_F(Qor_MakeP, dark_and_flat_move_both_thresholds_mended) {
    images.clear();
    for (const char *s : sources) {
        qor::image *im = qor_test::random_image(9, 7, s, 1);
        im->fill_data(60);
        im->data()(2, 3) = 25;
        add(im);
    }
    for (const char *s :
         {"wind_off_dark_sens", "wind_on_dark_sens", "wind_off_dark_refe", "wind_on_dark_refe"}) {
        qor::image *dark = qor_test::random_image(9, 7, s, 1);
        dark->fill_data(10);
        add(dark);
    }
    for (const char *s : {"flat_sens", "flat_refe"}) {
        qor::image *flat = qor_test::random_image(9, 7, s, 1);
        flat->fill_data(2);
        add(flat);
    }
    flags({{"dark_subtraction_enable", 1},
           {"flat_field_correction_enable", 1},
           {"filtering_enable", 1}});
    // The limits are 30 and 50 in raw counts. Less the dark value 10 and divided by the flat value
    // 2, they become 10 and 20 on the corrected image.
    write_double_setting("Filter_fo", "min_f", 10 + 2 * 10);
    write_double_setting("Filter_fo", "max_f", 10 + 2 * 20);
    // The verbose setting is left at its default of 1, which keeps the aligned image that is read
    // below.
    bool verbose = false;
    script->dialog("Make Field P");
    ASSERT_TRUE(ext_make_p(images, data, verbose));
    const std::vector<float> W = pixels("wind_off_sens_aligned");
    // A raw 60 becomes (60 - 10) / 2 = 25 and is clipped to 20. The raw 25 at x = 2, y = 3, which
    // is index 29, becomes 7.5; this is below the lower limit of 10, so the pixel turns into
    // background.
    for (std::size_t i = 0; i < W.size(); ++i)
        EXPECT_EQ(W[i], i == 3 * 9 + 2 ? -1.0f : 20.0f) << i;
}

TEST_F(Qor_MakeP, wait_cursor_ends_on_every_way_out) {
    qor_test::resection_data r;
    flags({{"resect_enable", 1}, {"verbose", 0}});
    write_int_setting("Resect", "resect_markers", 0);
    bool verbose = false;
    // A resection that fails: the result has one marker, the grid 40.
    script->dialog("Make Field P");
    EXPECT_FALSE(ext_make_p(images, r.fd, verbose));
    // Though the resection fails, the finished pressure image stays in the list, selected and tied
    // to the field data.
    EXPECT_EQ(r.fd.resected_image, images.find_image("Cp"));
    EXPECT_EQ(images.current(), images.find_image("Cp"));
    EXPECT_EQ(ui::wait_cursor_count(), 0);
    // One that throws: no standard image markers.
    delete r.fd.image_markers;
    // The pointer is set to null after the delete, so that the entry meets a missing object and
    // not a freed one.
    r.fd.image_markers = nullptr;
    write_int_setting("Resect", "resect_markers", 2);
    script->dialog("Make Field P");
    // The count below is 0 only if the cursor is removed while the exception leaves the entry.
    EXPECT_THROW(ext_make_p(images, r.fd, verbose), qor::AlgoError);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

} // namespace
