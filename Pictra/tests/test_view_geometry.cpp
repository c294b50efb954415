// The view's layout arithmetic, the pixel mapping and the zoom rectangle's zoom
// and pan, without a window.
#include "pictra/view_geometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const ui::size chars{7, 13};

view_geometry laid_out(ui::rect area, const ui::rect& zoom, int nx, int ny,
                       const decors_options& decors = {}) {
    view_geometry g;
    g.place_layout(area, chars, decors);
    g.place_image(zoom, nx, ny);
    return g;
}

TEST(Pictra_ViewGeometry, a_wide_image_gets_square_pixels_centred_vertically) {
    const view_geometry g = laid_out({0, 0, 400, 400}, {0, 0, 100, 50}, 100, 50);
    EXPECT_EQ(g.margin, 7);
    EXPECT_EQ(g.layout, (ui::rect{7, 7, 393, 393}));
    EXPECT_EQ(g.destination, (ui::rect{7, 104, 393, 297}));
    EXPECT_EQ(g.source, (ui::rect{0, 0, 100, 50}));
    EXPECT_DOUBLE_EQ(g.kx, 3.86);
    EXPECT_DOUBLE_EQ(g.ky, -3.86);
    EXPECT_DOUBLE_EQ(g.x0, 7.0);
    EXPECT_DOUBLE_EQ(g.y0, 297.0);
}

TEST(Pictra_ViewGeometry, the_source_is_fitted_and_clipped_to_the_image) {
    struct fit_case {
        const char* what;
        ui::rect area, zoom;
        ui::rect destination, source;
    };
    const fit_case cases[] = {
        // Twice the image about its centre: the destination shrinks instead.
        {"zoom rectangle larger than the image",
         {0, 0, 400, 400},
         {-50, -25, 150, 75},
         {103, 153, 296, 249},
         {0, 0, 100, 50}},
        {"narrower and lower than 5 pixels",
         {0, 0, 400, 400},
         {10, 10, 12, 11},
         {7, 7, 393, 393},
         {10, 10, 15, 15}},
        {"an inverted zoom rectangle is widened too",
         {0, 0, 400, 400},
         {30, 30, 20, 20},
         {7, 7, 393, 393},
         {30, 30, 35, 35}},
        // A tall layout: the source grows in height, clipped at rows 0 and 50.
        {"tall layout", {0, 0, 200, 600}, {0, 0, 100, 50}, {6, 254, 194, 348}, {0, 0, 100, 50}},
        {"partly off the right and the top",
         {0, 0, 400, 400},
         {80, 40, 120, 80},
         {7, 297, 200, 393},
         {80, 40, 100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const view_geometry g = laid_out(c.area, c.zoom, 100, 50);
        EXPECT_EQ(g.destination, c.destination);
        EXPECT_EQ(g.source, c.source);
        EXPECT_DOUBLE_EQ(g.kx, double(c.destination.width()) / c.source.width());
        EXPECT_DOUBLE_EQ(g.ky, -double(c.destination.height()) / c.source.height());
    }
}

TEST(Pictra_ViewGeometry, decorations_take_their_bands_and_a_tiny_layout_takes_the_whole_area) {
    struct band_case {
        const char* what;
        ui::rect area;
        decors_options decors;
        ui::rect layout;
    };
    // m = 7 in 400 x 400: axis band L = 7 + 8 * 7 = 63 wide, H = 13 + 7 = 20 high; bar 12 + L.
    const band_case cases[] = {
        {"none", {0, 0, 400, 400}, {}, {7, 7, 393, 393}},
        {"axes", {0, 0, 400, 400}, {1, 0, 0, 0, 0}, {70, 7, 393, 373}},
        {"bar", {0, 0, 400, 400}, {0, 1, 0, 0, 0}, {7, 7, 318, 393}},
        {"title by the function name", {0, 0, 400, 400}, {0, 0, 0, 1, 0}, {7, 20, 393, 393}},
        {"title by the flow values", {0, 0, 400, 400}, {0, 0, 0, 0, 1}, {7, 20, 393, 393}},
        {"lattice takes no band", {0, 0, 400, 400}, {0, 0, 1, 0, 0}, {7, 7, 393, 393}},
        {"nothing left: the whole area", {0, 0, 10, 10}, {}, {0, 0, 10, 10}},
        {"under 100 square pixels", {0, 0, 19, 20}, {}, {0, 0, 19, 20}},
        {"exactly 100 is kept", {0, 0, 20, 20}, {}, {5, 5, 15, 15}},
        // Both sides negative: an inverted rectangle has no area.
        {"bands larger than the window", {0, 0, 30, 30}, {1, 1, 1, 1, 1}, {0, 0, 30, 30}},
        {"a printer area keeps its offset", {300, 300, 2250, 3000}, {}, {314, 314, 2236, 2986}},
    };
    for (const auto& c : cases) {
        view_geometry g;
        g.place_layout(c.area, chars, c.decors);
        EXPECT_EQ(g.layout, c.layout) << c.what;
    }
}

TEST(Pictra_ViewGeometry, window_points_map_to_pixels_and_pixels_back_to_their_centres) {
    const view_geometry g = laid_out({0, 0, 400, 400}, {0, 0, 100, 50}, 100, 50);
    struct map_case {
        ui::point window, pixel;
    };
    // The destination's corners; its top edge lies on the row above the image.
    const map_case corners[] = {
        {{7, 296}, {0, 0}},  {{392, 296}, {99, 0}}, {{7, 105}, {0, 49}}, {{392, 105}, {99, 49}},
        {{7, 104}, {0, 50}}, {{6, 297}, {0, 0}}, // trunc: toward zero on both sides of the origin
    };
    for (const auto& c : corners)
        EXPECT_EQ(g.pixel_of(c.window), c.pixel) << c.window.x << "," << c.window.y;
    const map_case centres[] = {
        {{8, 295}, {0, 0}}, {{391, 295}, {99, 0}}, {{8, 105}, {0, 49}}, {{391, 105}, {99, 49}}};
    for (const auto& c : centres) {
        EXPECT_EQ(g.window_point(c.pixel.x, c.pixel.y), c.window);
        EXPECT_EQ(g.pixel_of(c.window), c.pixel);
    }
    // Marker positions in doubles go through the same centre rule.
    EXPECT_EQ(g.window_point(12.0, 34.0), (ui::point{55, 163}));
}

TEST(Pictra_ViewGeometry, the_zoom_rectangle_scales_about_its_centre_and_follows_a_drag) {
    // 100 x 100 in a 414 x 414 area: a 400 x 400 destination, 4 window pixels a pixel.
    const view_geometry g = laid_out({0, 0, 414, 414}, {0, 0, 100, 100}, 100, 100);
    ASSERT_EQ(g.destination, (ui::rect{7, 7, 407, 407}));
    struct zoom_case {
        const char* what;
        double f, dx, dy;
        bool acts;
        ui::rect zoom;
    };
    const zoom_case cases[] = {
        {"in by 1.5", 1.5, 0, 0, true, {16, 16, 83, 83}},
        {"out by 1.5", 1 / 1.5, 0, 0, true, {-25, -25, 125, 125}},
        {"pan right and up: the image follows", 1.0, 40, -20, true, {-10, -5, 90, 95}},
        {"down to 10 pixels is allowed", 10.0 / 400, 0, 0, true, {-1950, -1950, 2050, 2050}},
        {"below 10 pixels is refused", 9.9 / 400, 0, 0, false, {0, 0, 100, 100}},
    };
    for (const auto& c : cases) {
        ui::rect zoom{0, 0, 100, 100};
        EXPECT_EQ(zoom_rect_by(g, zoom, c.f, c.dx, c.dy), c.acts) << c.what;
        EXPECT_EQ(zoom, c.zoom) << c.what;
    }
}

TEST(Pictra_ViewGeometry, printing_area_and_aspect) {
    EXPECT_EQ(printer_area(2550, 3300, 300, 300, {1000, 1000, 1000, 1000}),
              (ui::rect{300, 300, 2250, 3000}));
    // trunc(VERTRES * py / px) for the bottom.
    EXPECT_EQ(printer_area(2550, 3300, 300, 600, {0, 0, 0, 500}), (ui::rect{0, 0, 2550, 6300}));

    view_geometry g;
    g.layout = {314, 314, 2236, 2986};
    g.fit_aspect(1.0); // taller than square: cut from top and bottom
    EXPECT_EQ(g.layout, (ui::rect{314, 689, 2236, 2611}));
    g.layout = {0, 0, 1000, 500};
    g.fit_aspect(1.0); // wider than square: cut from the sides
    EXPECT_EQ(g.layout, (ui::rect{250, 0, 750, 500}));
}

TEST(Pictra_ViewGeometry, truncation_into_int_holds_at_the_ends) {
    EXPECT_EQ(trunc_int(2.9), 2);
    EXPECT_EQ(trunc_int(-2.9), -2);
    EXPECT_EQ(trunc_int(1e300), 2147483647);
    EXPECT_EQ(trunc_int(-1e300), -2147483647 - 1);
    EXPECT_EQ(trunc_int(std::nan("")), 0);
}

} // namespace
