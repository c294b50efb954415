#pragma once

// The colour legend over the 3-D scene: a strip of the palette's colours with
// a value axis, ticks, labels and the active function's name, at a position
// the user can drag. One object for the program; the bar owns the range the
// legend shows and hands it to the global palette when it takes a function.
#include "api/palette.h"
#include "api/view_matrices.h"
#include "ui/log_font.h"
#include "ui/types.h"

#include <functional>
#include <string>

class fieldDraw;

// The ticks of a legend of a .. b whose ends lie at rows y_a and y_b: the
// step (b - a) / divisions to one digit, a tick every fifth of it from the
// first multiple at or below a, a label ("0" at zero) on every fifth tick
// within the rows. tick(n, y) for each tick reached (value at least a),
// label(y, text) for each label; at most 500 ticks and 50 labels. The ticks
// walked; 0 when b <= a.
int walk_legend_ticks(double a, double b, int divisions, int y_a, int y_b,
                      const std::function<void(int n, int y)> &tick,
                      const std::function<void(int y, const std::string &text)> &label);

class spectrumDraw {
  public:
    static constexpr int max_ticks = 500;
    static constexpr int max_labels = 50;
    static constexpr int bands = 128;
    static constexpr int unset_position = -2147483647 - 1; // a tick below the minimum

    spectrumDraw();

    // Draws the bar for the field's active function into the current frame.
    void draw(fieldDraw &f);
    // The global palette and the active function's range become the bar's; the
    // global palette takes that range.
    void take_over(fieldDraw &f);
    // Frame and strip in window pixels (y up) of a viewport of width x height.
    void layout(int width, int height, int margin = 10);
    // Ticks and labels of minimum .. maximum between the strip's bottom and top.
    void make_ticks();
    void draw_ticks(const RGBA &colour);
    // The palette entry band i (0 at the bottom) shows: the palette spread over
    // the 128 bands, so no entry past its end is read.
    int band_entry(int band) const;

    void toggle_size();
    void read_size();
    void write_size() const;

    // Window points (x, y up, depth) unprojected over the stored matrices.
    void draw_window_quad(const double (&x)[4], const double (&y)[4], double z,
                          const RGBA &colour) const;
    void draw_window_segment(double x0, double y0, double x1, double y1, double z,
                             const RGBA &colour) const;
    void draw_window_text(double x, double y, double z, const std::string &text,
                          const RGBA &colour);

    ::palette palette;
    qor::matrix4 model_view = qor::identity4(), projection = qor::identity4();
    int viewport[4] = {0, 0, 0, 0};
    ui::log_font font{"Arial", 14, 400, false};
    int frame_left = 0, frame_top = 0;
    int frame_width = 70, frame_height = 180, strip_width = 18;
    ui::rect frame_rect; // left, top, right, bottom (y up: bottom below top)
    int strip_left = 0, strip_top = 0, strip_right = 0, strip_bottom = 0;
    double depth = 0;
    bool big = true;
    double minimum, maximum; // the lowest double until a function is taken
    std::string function_name;
    bool axes = true;
    bool show_function_name = true;
    std::string labels[max_labels];
    int tick_unit = 5;
    int tick_count = 0, label_count = 0;
    int tick_positions[max_ticks];
    int label_positions[max_labels];
    bool laid_out = false; // the first layout read the size setting

    // The glyph lists of the labels' font (the name's follow at + 256): always
    // above the highest list of the field's blocks.
    unsigned glyph_base = 1000;

  private:
    void glyph_base_above(int highest_block_list);
    qor::xyzVec<double> model_point(double x, double y, double z) const;
};

spectrumDraw &spectrum_draw();
