// Stage copies of the project images: made, found and removed by name, and the
// dark and flat corrections of one image.
#include "tarnis/pipeline/stage_copies.h"

#include "tarnis/pipeline/pipeline_frame.h"

#include "tarnis/operations/unregistered_operations.h"

#include "pipeline_fixtures.h"

#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using tarnis::Pipeline;

class Tarnis_StageCopies : public tarnis_test::pipeline_test {
  protected:
    qor::imagesList list;

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int k = 0; k < list.count(); ++k)
            out.push_back(list.at(k)->data_const().get_name());
        return out;
    }
    // The history's records after the first `from`, each a creation.
    int created_since(std::size_t from) const {
        int n = 0;
        for (std::size_t k = from; k < list.history().size(); ++k)
            n += dynamic_cast<const qor::imagesListCreated *>(list.history()[k].get()) != nullptr;
        return n;
    }
};

TEST_F(Tarnis_StageCopies, making_follows_the_paint_mode_and_keeps_existing_copies) {
    const std::vector<std::string> sources = {"wind_off_sens", "wind_on_sens", "wind_off_refe",
                                              "wind_on_refe"};
    struct mode_case {
        const char *mode;
        std::vector<std::string> made;
    };
    const mode_case cases[] = {
        {"double",
         {"wind_on_refe_dark_corrected", "wind_off_refe_dark_corrected",
          "wind_on_sens_dark_corrected", "wind_off_sens_dark_corrected"}},
        {"single", {"wind_on_sens_dark_corrected", "wind_off_sens_dark_corrected"}},
        {"Tsingle", {"wind_on_sens_dark_corrected", "wind_off_sens_dark_corrected"}},
        {"", {}},
        {"Double", {}},
    };
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.mode);
        list.clear();
        Pipeline.PaintMode = c.mode;
        tarnis_test::add_images(list, {"wind_off_sens", "wind_on_sens", "wind_off_refe",
                                       "wind_on_refe"},
                                3);
        const std::size_t history = list.history().size();
        bconvert_make_dark_corrected_copies(list);
        std::vector<std::string> expected = sources;
        expected.insert(expected.end(), c.made.begin(), c.made.end());
        EXPECT_EQ(names(), expected);
        EXPECT_EQ(created_since(history), int(c.made.size()));
        for (const std::string &made : c.made) {
            const std::string source = made.substr(0, made.size() - 15);
            const qor::image &copy = *list.find_image(made);
            EXPECT_TRUE(tarnis_test::same_pixels(copy, *list.find_image(source))) << made;
            EXPECT_EQ(copy.markers.size(), 3);
            EXPECT_EQ(copy.info.name, source + ".imp");
        }
        // A second run replaces nothing.
        if (!c.made.empty()) {
            list.find_image(c.made[0])->data()(0, 0) = -7;
            bconvert_make_dark_corrected_copies(list);
            EXPECT_EQ(names(), expected);
            EXPECT_EQ(list.find_image(c.made[0])->data_const()(0, 0), -7);
        }
    }
}

TEST_F(Tarnis_StageCopies, each_stage_takes_its_source_and_an_absent_one_is_skipped) {
    Pipeline.PaintMode = "single";
    tarnis_test::add_images(list, {"wind_on_sens", "wind_off_sens", "wind_on_sens_dark_corrected"});
    list.find_image("wind_on_sens_dark_corrected")->data()(1, 1) = 555;
    bconvert_make_flat_corrected_copies(list);
    EXPECT_EQ(list.find_image("wind_on_sens_flat_corrected")->data_const()(1, 1), 555);
    EXPECT_TRUE(tarnis_test::same_pixels(*list.find_image("wind_off_sens_flat_corrected"),
                                         *list.find_image("wind_off_sens")));

    // No "wind_off_sens_dark_corrected": that copy is skipped, with a log entry.
    {
        varnok_test::log_capture log;
        bconvert_make_mark_copies_from_dark(list);
        EXPECT_EQ(log.texts(2).size(), 1u);
    }
    EXPECT_NE(list.find_image("wind_on_sens_mark"), nullptr);
    EXPECT_EQ(list.find_image("wind_off_sens_mark"), nullptr);
    EXPECT_FALSE(mark_copies_present(list));

    // The ROI copies come from the sens images whatever the mode.
    Pipeline.PaintMode = "";
    bconvert_make_roi_copies(list);
    EXPECT_TRUE(tarnis_test::same_pixels(*list.find_image("wind_on_ROI"),
                                         *list.find_image("wind_on_sens")));
    EXPECT_TRUE(tarnis_test::same_pixels(*list.find_image("wind_off_ROI"),
                                         *list.find_image("wind_off_sens")));
}

TEST_F(Tarnis_StageCopies, mark_copies_take_flat_else_dark_else_sources) {
    struct source_case {
        const char *what;
        std::vector<const char *> present;
        const char *copied_from;
    };
    const source_case cases[] = {
        {"flat fields", {"flat_sens", "wind_on_dark_sens", "wind_off_dark_sens"}, "_flat_corrected"},
        {"dark frames", {"wind_on_dark_sens", "wind_off_dark_sens"}, "_dark_corrected"},
        {"neither", {"flat_refe", "wind_on_dark_sens"}, ""},
    };
    Pipeline.PaintMode = "Tsingle";
    for (const source_case &c : cases) {
        SCOPED_TRACE(c.what);
        list.clear();
        int seed = 1;
        for (const char *stage : {"", "_dark_corrected", "_flat_corrected"})
            for (const char *s : {"wind_on_sens", "wind_off_sens"})
                list.add(tarnis_test::make_image(4, 3, seed++, std::string(s) + stage).release(),
                         true);
        for (const char *name : c.present)
            list.add(tarnis_test::make_image(4, 3, seed++, name).release(), true);
        bconvert_make_mark_copies(list);
        EXPECT_TRUE(mark_copies_present(list));
        for (const char *s : {"wind_on_sens", "wind_off_sens"})
            EXPECT_TRUE(tarnis_test::same_pixels(
                *list.find_image(std::string(s) + "_mark"),
                *list.find_image(std::string(s) + c.copied_from)));
        EXPECT_FALSE(aligned_copies_present(list));
        bconvert_make_aligned_copies(list);
        EXPECT_TRUE(aligned_copies_present(list));
    }
}

TEST_F(Tarnis_StageCopies, presence_tests_over_the_modes) {
    using test_fn = std::function<bool(const qor::imagesList &)>;
    struct presence_case {
        const char *what;
        test_fn test;
        std::vector<const char *> double_set, single_set;
    };
    const presence_case cases[] = {
        {"flat", paint_flat_images_present, {"flat_refe", "flat_sens"}, {"flat_sens"}},
        {"dark",
         dark_images_present,
         {"wind_on_dark_refe", "wind_off_dark_refe", "wind_on_dark_sens", "wind_off_dark_sens"},
         {"wind_on_dark_sens", "wind_off_dark_sens"}},
        {"mark",
         mark_copies_present,
         {"wind_on_refe_mark", "wind_off_refe_mark", "wind_on_sens_mark", "wind_off_sens_mark"},
         {"wind_on_sens_mark", "wind_off_sens_mark"}},
        {"aligned",
         aligned_copies_present,
         {"wind_on_refe_aligned", "wind_off_refe_aligned", "wind_on_sens_aligned",
          "wind_off_sens_aligned"},
         {"wind_on_sens_aligned", "wind_off_sens_aligned"}},
    };
    for (const presence_case &c : cases) {
        SCOPED_TRACE(c.what);
        list.clear();
        for (const char *name : c.single_set)
            list.add(tarnis_test::make_image(3, 3, 1, name).release(), true);
        for (const char *mode : {"single", "Tsingle"}) {
            Pipeline.PaintMode = mode;
            EXPECT_TRUE(c.test(list)) << mode;
        }
        Pipeline.PaintMode = "double";
        EXPECT_FALSE(c.test(list));
        for (const char *name : c.double_set)
            if (!list.find_image(name))
                list.add(tarnis_test::make_image(3, 3, 1, name).release(), true);
        EXPECT_TRUE(c.test(list));
        for (const char *mode : {"", "triple"}) {
            Pipeline.PaintMode = mode;
            EXPECT_FALSE(c.test(list)) << mode;
        }
    }
}

TEST_F(Tarnis_StageCopies, removing_takes_every_copy_present_into_the_undo_history) {
    Pipeline.PaintMode = ""; // the removal does not look at the mode
    const std::vector<const char *> copies = {
        "wind_on_refe_mark",    "wind_off_sens_mark",        "wind_on_ROI",
        "wind_on_sens_aligned", "wind_off_refe_flat_corrected", "wind_on_sens_dark_corrected"};
    tarnis_test::add_images(list, {"wind_on_sens"});
    for (const char *name : copies)
        list.add(tarnis_test::make_image(3, 3, 2, name).release(), true);
    const std::size_t history = list.history().size();
    bconvert_remove_roi_copies(list);
    bconvert_remove_dark_corrected_copies(list);
    bconvert_remove_flat_corrected_copies(list);
    bconvert_remove_mark_copies(list);
    bconvert_remove_aligned_copies(list);
    EXPECT_EQ(names(), std::vector<std::string>{"wind_on_sens"});
    ASSERT_EQ(list.history().size(), history + copies.size());
    for (std::size_t k = history; k < list.history().size(); ++k)
        EXPECT_NE(dynamic_cast<const qor::imagesListAltered *>(list.history()[k].get()), nullptr);
}

TEST_F(Tarnis_StageCopies, dark_subtraction_over_every_pixel) {
    auto im = tarnis_test::make_image(7, 5, 3, "wind_on_sens");
    const qor::image before(*im);
    const auto other = tarnis_test::make_image(7, 4, 1, "wind_on_dark_sens");
    EXPECT_FALSE(subtract_dark_image(*im, *other));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Operation is impossible. Bitmaps are of different size"});
    EXPECT_TRUE(tarnis_test::same_pixels(*im, before));

    auto dark = tarnis_test::make_image(7, 5, 1, "wind_on_dark_sens");
    dark->data()(2, 3) = 0.1f;
    EXPECT_TRUE(subtract_dark_image(*im, *dark));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) // background and outside-ROI pixels too
            EXPECT_EQ(im->data_const()(x, y), before.data_const()(x, y) - dark->data_const()(x, y));
}

TEST_F(Tarnis_StageCopies, flat_division_by_the_normalised_flat) {
    auto im = tarnis_test::make_image(6, 4, 2, "wind_on_sens");
    const qor::image before(*im);
    auto flat = tarnis_test::make_image(6, 4, 1, "flat_sens");
    flat->fill_background(false);
    // Largest outside the background 0.9; a background pixel of 5 does not count.
    flat->fill_data(0.5f);
    flat->data()(1, 1) = 0.9f;
    flat->data()(2, 2) = 5;
    flat->bkgr()(2, 2) = true;
    EXPECT_FALSE(apply_flat_image(*im, *flat));
    EXPECT_EQ(messages(), std::vector<std::string>{"Flat bitmap is wrong"});
    EXPECT_TRUE(tarnis_test::same_pixels(*im, before));
    auto small = tarnis_test::make_image(5, 4, 1, "flat_sens");
    EXPECT_FALSE(apply_flat_image(*im, *small));

    // Largest 200 (a background pixel of 1000 aside): below 100 kept, the rest
    // divided by flat / 200.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            flat->data()(x, y) = 60.0f + 20.0f * x + 7.0f * y;
    flat->data()(5, 3) = 200;
    flat->data()(2, 2) = 1000;
    EXPECT_TRUE(apply_flat_image(*im, *flat));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const float f = flat->data_const()(x, y);
            const float was = before.data_const()(x, y);
            if (f < 100)
                EXPECT_EQ(im->data_const()(x, y), was) << x << ' ' << y;
            else
                EXPECT_FLOAT_EQ(im->data_const()(x, y), was / (f / 200)) << x << ' ' << y;
        }
}

// The flat division without a working copy and without a branch: the same
// bits as the normalised copy and the division pixel by pixel, over random odd
// sizes with background in the flat.
TEST_F(Tarnis_StageCopies, flat_division_equals_the_plain_form_on_random_odd_sizes) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(1, 5000), flat_value(0, 300);
    std::bernoulli_distribution background(0.2);
    for (auto [nx, ny] : {std::pair{1, 1}, {3, 5}, {7, 3}, {31, 17}, {129, 65}}) {
        SCOPED_TRACE(std::to_string(nx) + "x" + std::to_string(ny));
        qor::image im(nx, ny), flat(nx, ny);
        for (std::uint64_t k = 0; k < im.data().count; ++k) {
            im.data().data[k] = value(random);
            flat.data().data[k] = flat_value(random);
            flat.bkgr().data[k] = background(random);
        }
        flat.data().data[0] = 250; // a largest value of at least 1
        flat.bkgr().data[0] = false;
        qor::image plain(im);
        qor::image normalised(flat);
        const float m = float(image_max_outside_background(flat));
        for (std::uint64_t k = 0; k < plain.data().count; ++k)
            normalised.data().data[k] /= m;
        for (std::uint64_t k = 0; k < plain.data().count; ++k)
            if (normalised.data().data[k] >= 0.5f)
                plain.data().data[k] /= normalised.data().data[k];
        ASSERT_TRUE(apply_flat_image(im, flat));
        EXPECT_EQ(std::memcmp(im.data().data, plain.data().data, im.data().count * sizeof(float)),
                  0);
    }
}

} // namespace
