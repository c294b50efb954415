// The frame of the field viewer's view: background, backdrop and the scene.
#include "orvex/backdrop.h"
#include "orvex/dlg_field_chart.h"
#include "orvex/dlg_options_appearance.h"
#include "orvex/orvex_doc.h"
#include "orvex/orvex_view.h"
#include "orvex/pick_records.h"
#include "orvex/scene_parts.h"
#include "orvex/spectrum_draw.h"

#include "api/generic_error.h"
#include "api/image.h"
#include "api/string_utils.h"
#include "daxo/messages.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Draws a frame of the field view and keeps camera, draw lists and GL context in step.
// PrepareFrame clears the buffers, so it must come before DrawBackdrop, which copies the visible
// part of a picture, and RenderScene, which draws the blocks and then the overlays, spectrum bar
// and chart. What the mouse is doing reaches the frame through the shared view_interaction()
// state. For pictures, BitmapContextMade sets the document's camera to the picture size and
// WindowContextBack restores it.
const RGBA overlay_grey{0.8, 0.8, 0.8, 1};

// The entries are matched by position, so their order must follow the fields of field_viewing_gl.
const qor::field_viewing_gl camera_gl = {
    [](const double* m) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(m);
        // Leaves the model-view matrix current, so later matrix calls do not change the projection
        // by accident.
        glMatrixMode(GL_MODELVIEW);
    },
    [](const double* m) {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(m);
    },
    [](int x, int y, int w, int h) { glViewport(x, y, w, h); },
    [](int* v) {
        // glGetIntegerv leaves its output untouched on an error, so the zeros give the caller a
        // defined, empty viewport.
        v[0] = v[1] = v[2] = v[3] = 0;
        glGetIntegerv(GL_VIEWPORT, v);
    },
};

// Compares exactly, without a tolerance: a difference in a single alpha is enough to make
// RenderScene rebuild the lists.
bool same_palette(const palette& a, const palette& b) {
    if (a.minimum != b.minimum || a.maximum != b.maximum || a.offset != b.offset ||
        a.scale != b.scale || a.entries.size() != b.entries.size())
        return false;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const RGBA &x = a.entries[i], &y = b.entries[i];
        if (x.red != y.red || x.green != y.green || x.blue != y.blue || x.alpha != y.alpha)
            return false;
    }
    return true;
}

} // namespace

void install_camera_gl_hooks() { qor::field_viewing_hooks() = &camera_gl; }

// One state serves the whole process, so all field views share it.
ViewInteraction& view_interaction() {
    static ViewInteraction state;
    return state;
}

void OrvexView::on_size(int cx, int cy) {
    OpenGLView::on_size(cx, cy);
    OrvexDoc* doc = GetDocument();
    if (doc && cx > 0 && cy > 0 && make_current())
        doc->view.set_viewport(cx, cy);
}

// Display lists belong to the GL context they were built in, so a changed context needs a new
// viewport and a rebuild. While a bitmap is rendered this is skipped, because BitmapContextMade
// does both itself.
void OrvexView::follow_context() {
    const void* now = ui::current_gl_context();
    if (now == lists_context_ || rendering_bitmap())
        return;
    lists_context_ = now;
    OrvexDoc* doc = GetDocument();
    if (!doc)
        return;
    const ui::size s = client_size();
    if (s.cx > 0 && s.cy > 0)
        doc->view.set_viewport(s.cx, s.cy);
    doc->field_draw.rebuild();
}

bool OrvexView::PrepareFrame() {
    follow_context();
    const RGBA& c = appearance_options().background;
    glClearColor(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void OrvexView::DrawBackdrop() {
    OrvexDoc* doc = GetDocument();
    backdrop_state& bd = backdrop();
    if (!doc || doc->master.blocks_number() == 0 || bd.width <= 0 || bd.height <= 0 ||
        !bd.pixels.data)
        return;
    int vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    const int W = vp[2], H = vp[3];
    const double z = doc->view.xy_scale, sx = doc->view.x_scroll, sy = doc->view.y_scroll;
    const int w = bd.width, h = bd.height;
    backdrop_cut& c = cut_;
    // The cut is kept between frames and made again only when the picture, zoom, scroll or window
    // size changes.
    if (bd.changed || c.zoom != z || c.sx != sx || c.sy != sy || c.width != W || c.height != H) {
        bd.changed = false;
        c.zoom = z;
        c.sx = sx;
        c.sy = sy;
        c.width = W;
        c.height = H;
        // Stays false if a return below finds nothing to show, so later frames with the same view
        // skip the drawing too.
        c.drawn = false;
        if (H <= 0 || z <= 0)
            return;
        // Window pixels per picture pixel. At z = 1 the picture fills the window's height: H = 600
        // and h = 300 give k = 2.
        const double k = H / (h * z);
        // Left and bottom edge in window pixels, centred and then scrolled: W = 800, w = 200, k =
        // 2 and sx = 250 give L = 200 - 250 = -50.
        const double L = (W - w * k) / 2 - sx, Bt = (H - h * k) / 2 - sy;
        int J = 0, J2 = 0, K, R;
        double cx = L, cy = Bt;
        if (L >= 0 && Bt >= 0) {
            K = w;
            // If the picture runs past the right edge, the columns are rounded to a multiple of
            // four that still covers the window: W = 800 and k = 3 give 266, then 268, with w as
            // the limit.
            if (W < w * k + L)
                K = std::min(w, int(W / k) / 4 * 4 + 4);
            R = h;
            if (H < h * k + Bt)
                R = std::min(h, int(H / k) + 1);
        } else {
            // GL drops a pixel draw whose raster position lies outside the viewport, so the cut
            // starts at the first whole column inside. L = -50 and k = 3 give 16, which still lies
            // at -2, so J becomes 17 and the corner 1.
            if (L < 0) {
                J = int(-L / k);
                if (L + J * k < 0)
                    ++J;
            }
            if (Bt < 0) {
                J2 = int(-Bt / k);
                if (Bt + J2 * k < 0)
                    ++J2;
            }
            if (J >= w || J2 >= h)
                return;
            // Rounding down keeps the copy inside the source row: w = 200 and J = 17 leave 183
            // columns, of which 180 are used. Fewer than four leave none, and the check below
            // returns.
            K = (w - J) / 4 * 4;
            R = h - J2;
            if (W < K * k)
                K = int(W / k) / 4 * 4 + 4;
            if (H < R * k)
                R = int(H / k) + 1;
            if (J >= 1)
                cx = L + J * k;
            if (J2 >= 1)
                cy = Bt + J2 * k;
        }
        if (K < 1 || R < 1)
            return;
        c.k = k;
        c.left = L;
        c.bottom = Bt;
        c.first_column = J;
        c.first_row = J2;
        c.columns = K;
        c.rows = R;
        c.corner_x = cx;
        c.corner_y = cy;
        // Rows are stored without gaps, three bytes a pixel, as the unpack alignment of 1 below
        // expects.
        c.packed.resize(size_t(K) * size_t(R) * 3);
        for (int r = 0; r < R; ++r)
            std::copy_n(bd.pixels.data + (size_t(J2 + r) * size_t(w) + size_t(J)) * 3,
                        size_t(K) * 3, c.packed.data() + size_t(r) * size_t(K) * 3);
        c.drawn = true;
    }
    if (!c.drawn)
        return;
    // The depth lies just in front of the far plane, so the scene can cover the picture. The shift
    // of one pixel keeps a corner at 0 off the viewport's edge.
    const qor::xyzVec<double> p = window_to_model(c.corner_x + 1, c.corner_y + 1, 0.99999);
    glRasterPos3d(p.x, p.y, p.z);
    glPixelZoom(float(c.k), float(c.k));
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // packed rows of any width
    glDrawPixels(c.columns, c.rows, GL_RGB, GL_UNSIGNED_BYTE, c.packed.data());
    // Alignment and zoom are context-wide state, so both are put back for later pixel transfers.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelZoom(1, 1);

    // Markers are placed from the uncut edges, so the cut does not move them. Half of k aims at
    // the pixel's centre and 1 matches the picture's shift: m.x = 10, k = 2 and left = 200 give
    // 222.
    if (const qor::image* im = doc->resected_image)
        for (const marker& m : im->markers.markers)
            draw_backdrop_marker(c.k * m.x + c.left + c.k / 2 + 1,
                                 c.k * m.y + c.bottom + c.k / 2 + 1, 3);
}

bool OrvexView::RenderScene() {
    OrvexDoc* doc = GetDocument();
    if (!doc || doc->master.blocks_number() == 0)
        return true;
    fieldDraw& fd = doc->field_draw;
    qor::field_viewing<double>& camera = doc->view;
    ViewInteraction& vi = view_interaction();

    // Each frame turns a quarter of the set angle, so the speed depends on the frame rate. It must
    // come before apply_model_view to show in this frame.
    if (vi.auto_rotate)
        camera.rotate_about(0.25 * vi.auto_rotate_angle, vi.auto_rotate_axis, true);
    camera.apply_model_view();
    fd.draw_lists();

    switch (mouse_mode) {
    case MouseMode::ZoomRect:
    case MouseMode::SelectRectangle:
        if (vi.button_down)
            draw_window_rectangle(camera, vi.press_point, vi.last_point, overlay_grey);
        break;
    case MouseMode::SelectLine:
        if (vi.button_down && vi.outline_points.size() == 2)
            draw_window_line(camera, vi.outline_points[0], vi.outline_points[1], overlay_grey);
        break;
    case MouseMode::SelectFreeForm:
        draw_window_polyline(camera, vi.outline_points, overlay_grey);
        break;
    case MouseMode::EditPoint:
        if (vi.node_found)
            fd.draw_marker(edit_point_pick().block, edit_point_pick().node, 8);
        break;
    case MouseMode::FilterTemplate: {
        const auto& list = filter_preview;
        if (vi.node_found && !list.empty()) {
            fd.draw_marker(list[0].block, list[0].node, 8);
            if (list.size() >= 2) {
                std::vector<int> blocks, nodes;
                // Entry 0 already has its own marker, so the smaller points start at 1.
                for (size_t i = 1; i < list.size(); ++i) {
                    blocks.push_back(list[i].block);
                    nodes.push_back(list[i].node);
                }
                fd.draw_node_points(blocks, nodes, 6);
            }
        }
        break;
    }
    default:
        break;
    }

    if (fd.axes_tripod)
        draw_axis_tripod();
    if (fd.draw_vectors)
        draw_vectors(fd, printing_frame());

    if (vi.spectrum_bar_on && !fd.active_function.empty()) {
        // The bar is drawn only when no mouse mode is active and the last move carried no flags.
        if (mouse_mode == MouseMode::Idle && vi.last_move_flags == 0) {
            vi.spectrum_bar_drawn = true;
            fd.spectrum_drawn = true;
            DrawSpectrumBar();
            // The bar may have given the palette a new range for the next frame.
            if (!skip_unchanged_rebuild ||
                !same_palette(appearance_options().palette, fd.compiled_palette)) {
                // Compiled lists hold the colours of the palette they were built with, so a new
                // range shows only after a rebuild.
                fd.rebuild();
                ++rebuilds_for_bar;
            }
        }
    } else {
        vi.spectrum_bar_drawn = false;
        fd.spectrum_drawn = false;
    }

    if (mouse_mode == MouseMode::Chart) {
        if (vi.button_down && vi.outline_points.size() == 2)
            draw_window_line(camera, vi.outline_points[0], vi.outline_points[1], overlay_grey);
        DrawChart();
        return true;
    }
    // Clearing the flag makes Hide run once on leaving chart mode, not in each frame.
    if (vi.chart_shown) {
        vi.chart_shown = false;
        field_chart().Hide();
    }
    DrawChart();
    return true;
}

void OrvexView::DrawSpectrumBar() {
    if (OrvexDoc* doc = GetDocument())
        spectrum_draw().draw(doc->field_draw);
}

void OrvexView::BitmapContextMade(int width, int height) {
    OpenGLView::BitmapContextMade(width, height);
    OrvexDoc* doc = GetDocument();
    if (!doc)
        return;
    // The copy must be taken before set_viewport changes the camera, since WindowContextBack
    // restores from it.
    window_camera_ = doc->view;
    window_lists_context_ = lists_context_;
    // The picture shows what the window shows: the pan scales with the size.
    const ui::size s = client_size();
    if (s.cx > 0 && s.cy > 0)
        glViewport(0, 0, s.cx, s.cy);
    doc->view.set_viewport(width, height);
    // The new context needs lists of its own, built after the camera has the picture's size.
    doc->field_draw.rebuild();
}

void OrvexView::WindowContextBack() {
    if (OrvexDoc* doc = GetDocument())
        doc->view = window_camera_;
    lists_context_ = window_lists_context_;
}

void OrvexView::export_picture(const std::string& path, int width, int height) {
    const ui::size s = client_size();
    // One size that is not positive replaces both: 800 by 0 gives the window's size, not a width
    // of 800.
    if (width <= 0 || height <= 0) {
        width = s.cx;
        height = s.cy;
    }
    ui::dib picture;
    const std::string why = render_picture(width, height, picture);
    // render_picture reports failure by a text; an empty one means the picture is ready.
    if (!why.empty())
        qor::raise<qor::StateError>("orvex_view", __LINE__,
                                    qor::keep_text("Cannot draw the picture: " + why));
    // The ending is compared in lower case, so "A.BMP" is written as a bitmap; a path with another
    // ending gets PNG data.
    const bool bmp = to_lower(path).ends_with(".bmp");
    if (!(bmp ? ui::write_bmp(path, picture) : ui::write_png(path, picture)))
        qor::raise<qor::FileError>("orvex_view", __LINE__, qor::keep_text("Cannot write " + path));
}
