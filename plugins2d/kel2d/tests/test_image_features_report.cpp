// The image features report: its exact text for small hand-computed images,
// and the "Image Features..." action around it.
#include "kel2d/image_features_report.h"
#include "kel2d/project_commands.h"

#include "api/generic_error.h"
#include "api/images_list.h"
#include "ui/cursor.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An image from rows of values and a mask of the same shape: '.' active,
// 'b' background, 'o' outside the ROI.
std::unique_ptr<qor::image> make_image(const std::string &name,
                                       const std::vector<std::vector<float>> &values,
                                       const std::vector<std::string> &mask) {
    const int ny = int(values.size()), nx = int(values[0].size());
    auto im = std::make_unique<qor::image>(nx, ny);
    im->clear_values();
    im->data().name = name;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            im->data()(x, y) = values[size_t(y)][size_t(x)];
            im->bkgr()(x, y) = mask[size_t(y)][size_t(x)] == 'b';
            im->roi()(x, y) = mask[size_t(y)][size_t(x)] != 'o';
        }
    return im;
}

// Ties: the minimum 1 at (3, 0) and (1, 1), the maximum 9 at (2, 0), (2, 1)
// and (3, 2), the range 8 at five of the six centres. Counted, the background
// 0 at (4, 1) would be the minimum and widen the range at (3, 1); the
// background 20 and the -5 outside the ROI would be the extremes.
const std::vector<std::vector<float>> golden_values{
    {4, 2, 9, 1, 6}, {3, 1, 9, 5, 0}, {8, 7, 2, 9, 4}, {-5, 5, 3, 6, 20}};
const std::vector<std::string> golden_mask{".....", "....b", ".....", "o...b"};

// 17 active pixels, sum 84 and squares 538; ranges 8, 8, 8, 8, 8, 7.
const std::string golden_text = "Active Region of golden Field\n\n"
                                "Minimun = 1 at (3, 0)\n"
                                "Maximum = 9 at (2, 0)\n"
                                "Mean = 4.9412\n"
                                "Std Deviation = 2.6892\n\n"
                                "Data Span for (3x3) template\n"
                                "Maximim = 8 at (1, 1)\n"
                                "Mean = 7.8333\n\n";

struct Kel2d_ImageFeaturesReport : testing::Test {
    varnok_test::ui_script script;

    std::string report(const qor::image &im) {
        script->clear_shown();
        kel2d::image_features_report(im);
        const std::vector<std::string> texts = script.messages();
        EXPECT_EQ(texts.size(), 1u);
        return texts.empty() ? std::string() : texts[0];
    }
};

TEST_F(Kel2d_ImageFeaturesReport, texts_of_hand_computed_images) {
    auto one =
        make_image("one", {{0, 0, 0, 0}, {0, 0, 7, 0}, {0, 0, 0, 0}}, {"bbbb", "bb.b", "oooo"});
    auto golden = make_image("golden", golden_values, golden_mask);
    auto marked = make_image("golden", golden_values, golden_mask);
    marked->markers.add_xy(1, 1, true, 1);
    marked->markers.add_xy(2, 3, false, 2);

    struct report_case {
        const char *what;
        const qor::image &image;
        std::string text;
    };
    const report_case cases[] = {
        {"one active pixel", *one,
         "Active Region of one Field\n\n"
         "Minimun = 7 at (2, 1)\nMaximum = 7 at (2, 1)\nMean = 7\nStd Deviation = 0\n\n"
         "Data Span for (3x3) template\nMaximim = 0 at (2, 1)\nMean = 0\n\n"},
        {"golden", *golden, golden_text},
        // Markers count whether active or not; no line break at the end.
        {"golden with markers", *marked,
         golden_text + "Markers Number = 2\nMass Center = (1.5, 2)"},
    };
    for (const report_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(report(c.image), c.text);
    }
}

// Mended: without an active pixel the statistics leave the positions unset;
// the report shows them as -1 beside the no-data values.
TEST_F(Kel2d_ImageFeaturesReport, no_active_pixel_reads_minus_one_mended) {
    auto none = make_image("none", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {"bbb", "boo", "ooo"});
    EXPECT_EQ(report(*none), "Active Region of none Field\n\n"
                             "Minimun = 1.7977e+308 at (-1, -1)\n"
                             "Maximum = -1.7977e+308 at (-1, -1)\n"
                             "Mean = -1.7977e+308\n"
                             "Std Deviation = -1.7977e+308\n\n"
                             "Data Span for (3x3) template\n"
                             "Maximim = 0 at (-1, -1)\n"
                             "Mean = 0\n\n");
    // Active pixels on the border only: no window centre counts.
    auto border = make_image("border", {{5, 0, 0}, {0, 0, 0}, {0, 0, 3}}, {".bb", "bbb", "bb."});
    const std::string text = report(*border);
    EXPECT_NE(text.find("Minimun = 3 at (2, 2)\nMaximum = 5 at (0, 0)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Maximim = 0 at (-1, -1)\nMean = 0\n\n"), std::string::npos) << text;
}

// Mended: with every 3 x 3 range 0 the local range keeps (0, 0), which need not
// be a window's centre; the report names the first counted centre instead.
TEST_F(Kel2d_ImageFeaturesReport, a_flat_span_names_the_first_counted_centre_mended) {
    struct span_case {
        const char *what;
        std::vector<std::vector<float>> values;
        std::vector<std::string> mask;
        const char *span;
    };
    const span_case cases[] = {
        {"flat, the first centre background",
         {{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}},
         {"....", ".b..", "....", "...."},
         "Maximim = 0 at (2, 1)\nMean = 0\n\n"},
        {"one pixel at (1, 2)",
         {{1, 1, 1}, {1, 1, 1}, {1, 9, 1}, {1, 1, 1}},
         {"bbb", "bbb", "b.b", "bbb"},
         "Maximim = 0 at (1, 2)\nMean = 0\n\n"},
    };
    for (const span_case &c : cases) {
        SCOPED_TRACE(c.what);
        auto im = make_image("flat", c.values, c.mask);
        const std::string text = report(*im);
        const std::string span = "Data Span for (3x3) template\n";
        ASSERT_NE(text.find(span), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.find(span) + span.size()), c.span);
    }
}

TEST_F(Kel2d_ImageFeaturesReport, the_action_reports_the_current_image_under_the_wait_cursor) {
    qor::imagesList list(false);
    kel2d::image_features(list); // no image: nothing
    EXPECT_TRUE(script.shown().empty());

    list.add(make_image("golden", golden_values, golden_mask).release(), false);
    int waiting = -1;
    script->set_shown_handler([&](const ui::shown_record &) { waiting = ui::wait_cursor_count(); });
    kel2d::image_features(list);
    script->set_shown_handler(nullptr);
    EXPECT_EQ(script.messages(), std::vector<std::string>{golden_text});
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(ui::wait_cursor_count(), 0);

    // An image without its data store: the error passes, the cursor ends.
    qor::imagesList bare(false);
    bare.add_empty(0.0, 1.0, false);
    script->clear_shown();
    EXPECT_THROW(kel2d::image_features(bare), qor::AlgoError);
    EXPECT_EQ(ui::wait_cursor_count(), 0);
    EXPECT_TRUE(script.messages().empty());
}

} // namespace
