// The spectrum bar: layout, ticks and the window-space drawing of its parts.
#include "orvex/spectrum_draw.h"
#include "orvex/field_draw.h"

#include "api/number_text.h"
#include "api/settings.h"
#include "daxo/settings.h"
#include "ui/gl.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

const char *const size_section = "SpectrumBar";
const char *const size_key = "SpectrumSize";

} // namespace

// Both limits at -DBL_MAX mark a bar without a range yet; draw tests for this and then fetches the
// range from the field.
spectrumDraw::spectrumDraw() : minimum(-DBL_MAX), maximum(-DBL_MAX) {
    std::fill(std::begin(tick_positions), std::end(tick_positions), unset_position);
    std::fill(std::begin(label_positions), std::end(label_positions), 0);
}

spectrumDraw &spectrum_draw() {
    static spectrumDraw bar;
    return bar;
}

// Stores a copy of the global palette and the field's range. draw calls it only while a limit is
// unset or when the active function changes.
void spectrumDraw::take_over(fieldDraw &f) {
    palette = copy_global_palette();
    set_global_palette(copy_global_palette(), f.function_min, f.function_max);
    minimum = f.function_min;
    maximum = f.function_max;
}

// Window coordinates with y upwards. In a window 600 high with margin 10, the small bar starts
// with frame_top 600 and height 180, so the strip runs from y 430 to 570. Later calls only push
// the frame back inside the window.
void spectrumDraw::layout(int width, int height, int margin) {
    if (!laid_out) {
        laid_out = true;
        read_size();
        frame_left = width - frame_width;
        frame_top = height;
    }
    frame_height = big ? height : 180;
    frame_left = std::max(frame_left, 0);
    if (frame_left + frame_width > width)
        frame_left = width - frame_width;
    // In a window lower than the small bar the top goes to 180, so the frame's bottom stays at 0.
    frame_top = std::max(std::min(frame_top, height), frame_height);
    frame_rect =
        ui::rect{frame_left, frame_top, frame_left + frame_width, frame_top - frame_height};
    strip_left = frame_left + 3;
    strip_right = frame_left + strip_width + 3;
    strip_top = int(frame_top - 3.0 * margin);
    strip_bottom = int(margin + double(frame_top) - frame_height);
}

// Steps from a to b by a fifth of the main spacing d, mapping values linearly onto y_a to y_b.
// Only steps with n divisible by 5 get labels.
int walk_legend_ticks(double a, double b, int divisions, int y_a, int y_b,
                      const std::function<void(int, int)> &tick,
                      const std::function<void(int, const std::string &)> &label) {
    // Written as a negated test so that a NaN limit ends here too.
    if (!(b - a > 0))
        return 0;
    const double d = to_precision<double>((b - a) / divisions, 1);
    if (!(d > 0) || !std::isfinite(d))
        return 0;
    const int low = std::min(y_a, y_b), high = std::max(y_a, y_b);
    // Starting on a multiple of d keeps the labels on round values. With a = 0.3 and d = 0.2 the
    // walk starts at 0.2, ticks first at 0.32 with n = 3, and labels first at 0.4.
    double e = std::trunc(a / d) * d;
    int n = 0, labels = 0;
    do {
        if (a <= e) {
            const int y = int(y_a + (y_b - y_a) * (e - a) / (b - a));
            tick(n, y);
            if (y >= low && y <= high && n % 5 == 0) {
                label(y, to_string<double>(e, 4));
                ++labels;
            }
        }
        ++n;
        e += d * 0.2;
        // Repeated adding leaves a tiny remainder where zero is meant; the snap makes the label
        // read 0.
        if (std::abs(e) < d * 0.1)
            e = 0;
    } while (e <= b * 1.001 && n + 1 < spectrumDraw::max_ticks &&
             labels < spectrumDraw::max_labels);
    return n;
}

void spectrumDraw::make_ticks() {
    label_count = 0;
    // Steps below minimum count in tick_count but get no position, so old entries must be cleared
    // first or draw_ticks would draw stale ones.
    std::fill(std::begin(tick_positions), std::end(tick_positions), unset_position);
    tick_count = walk_legend_ticks(
        minimum, maximum, big ? 10 : 5, strip_bottom, strip_top,
        [this](int n, int y) { tick_positions[n] = y; },
        [this](int y, const std::string &text) {
            labels[label_count] = text;
            label_positions[label_count++] = y;
        });
}

void spectrumDraw::draw_ticks(const RGBA &colour) {
    depth *= 0.9;
    draw_window_segment(strip_right, strip_bottom, strip_right, strip_top, depth, colour);
    for (int i = 0; i < tick_count; ++i) {
        const int y = tick_positions[i];
        if (y != unset_position && y >= strip_bottom && y <= strip_top)
            draw_window_segment(strip_right + 3, y, strip_right, y, depth, colour);
    }
    for (int i = 0; i < label_count; ++i) {
        const int y = label_positions[i];
        draw_window_segment(strip_right + 3, y, strip_left, y, depth, colour);
        if (y < strip_top + 4)
            draw_window_text(strip_right + 8, y + 1, depth, labels[i], colour);
    }
}

// With twice as many entries as bands, band 3 takes entry 6. An empty palette would yield 0, no
// valid index, so draw checks for that first.
int spectrumDraw::band_entry(int band) const {
    const long long n = (long long)palette.entries.size();
    return int((long long)band * n / bands);
}

void spectrumDraw::toggle_size() {
    big = !big;
    write_size();
}

void spectrumDraw::read_size() {
    big = read_bool_setting(size_section, size_key, big);
}

void spectrumDraw::write_size() const {
    qor::reg_set_string(size_section, size_key, big ? "1" : "0");
}

// Relies on the matrices and viewport that draw reads first; drawn under those same matrices, the
// point lands on window position (x, y).
qor::xyzVec<double> spectrumDraw::model_point(double x, double y, double z) const {
    qor::xyzVec<double> p;
    qor::unproject4(x, y, z, model_view, projection, viewport, p);
    return p;
}

void spectrumDraw::draw_window_quad(const double (&x)[4], const double (&y)[4], double z,
                                    const RGBA &c) const {
    qor::xyzVec<double> p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = model_point(x[i], y[i], z);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1);
    glColor4d(c.red, c.green, c.blue, c.alpha);
    glBegin(GL_POLYGON);
    for (const auto &q : p)
        glVertex3d(q.x, q.y, q.z);
    glEnd();
}

void spectrumDraw::draw_window_segment(double x0, double y0, double x1, double y1, double z,
                                       const RGBA &c) const {
    const auto p = model_point(x0, y0, z), q = model_point(x1, y1, z);
    glDisable(GL_LIGHTING);
    glLineWidth(1);
    glColor4d(c.red, c.green, c.blue, c.alpha);
    glBegin(GL_LINES);
    glVertex3d(p.x, p.y, p.z);
    glVertex3d(q.x, q.y, q.z);
    glEnd();
}

void spectrumDraw::draw_window_text(double x, double y, double z, const std::string &text,
                                    const RGBA &c) {
    if (text.empty())
        return;
    // The labels' font and the name's (two units higher) each keep their lists.
    const unsigned base = font.height == 14 ? glyph_base : glyph_base + 256;
    // Must come before glRasterPos4d, which stores the current colour for the bitmaps that follow.
    glColor4d(c.red, c.green, c.blue, c.alpha);
    if (!ui::use_font_bitmaps(font, 0, 256, base))
        return;
    const auto p = model_point(x + 2, y, z * 0.5);
    glRasterPos4d(p.x, p.y, p.z, 1);
    // Each byte of the text calls list base + byte, hence the 256 lists; the base goes back to 0
    // so other list calls keep their numbers.
    glListBase(base);
    glCallLists(GLsizei(text.size()), GL_UNSIGNED_BYTE, text.data());
    glListBase(0);
}

void spectrumDraw::glyph_base_above(int highest_block_list) {
    // A rebuild past the glyphs' numbers has taken them over: new ones above.
    if (highest_block_list >= int(glyph_base)) {
        // Rounds up to a full thousand: a highest list of 2345 gives 3000.
        const unsigned need = unsigned(highest_block_list) + 1;
        glyph_base = (need + 999) / 1000 * 1000;
    }
}

void spectrumDraw::draw(fieldDraw &f) {
    if (minimum == -DBL_MAX || maximum == -DBL_MAX || function_name != f.active_function)
        take_over(f);
    function_name = f.active_function;
    glGetDoublev(GL_MODELVIEW_MATRIX, model_view.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport);
    glyph_base_above(std::max(f.list_count, f.selection_list));

    // Set anew on each draw, because the layers multiply it by 0.9 to come nearer: bands at 0.009,
    // ticks at 0.0081.
    depth = 0.01;
    layout(viewport[2], viewport[3], 10);
    depth *= 0.9;

    const double hb = (strip_top - strip_bottom) / double(bands);
    if (!palette.entries.empty())
        for (int i = 0; i < bands; ++i) {
            const double y = strip_bottom + i * hb;
            const double xs[4] = {double(strip_left), double(strip_right), double(strip_right),
                                  double(strip_left)};
            const double ys[4] = {y, y, y + hb, y + hb};
            draw_window_quad(xs, ys, depth, palette.entries[size_t(band_entry(i))]);
        }

    const RGBA back = appearance_colour(false);
    // Contrasts with the background: black gives (1, 0.5, 0.5), white gives black.
    const RGBA text{1 - back.red, 0.5 * (1 - back.green), 0.5 * (1 - back.blue), 1};
    if (axes) {
        make_ticks();
        draw_ticks(text);
    }
    if (show_function_name && !function_name.empty()) {
        // Any height other than 14 makes draw_window_text use the second set of lists. It must be
        // lowered again, or the next labels would use that set too.
        font.height += 2;
        draw_window_text(strip_left + (strip_right - strip_left) / 2, frame_top - font.height - 2,
                         depth * 0.9, function_name, text);
        font.height -= 2;
    }
}
