/*
 * Draws line segments, arrow heads, window shapes, a backdrop marker, the axis tripod and the
 * vectors of a field with immediate-mode OpenGL. Window positions become model points through the
 * current GL matrices or through the camera, so the context and the view must be set up before
 * these functions are called. For vectors, draw_vectors refreshes a shared cache of node masks
 * through thin_vector_nodes when it is stale, then passes each visible block to
 * draw_block_vectors, which draws the nodes that are left. Colour, line width and polygon mode are
 * not restored, so later drawing must set its own.
 */
#include "orvex/scene_parts.h"

#include "api/field.h"
#include "api/field_pick.h"
#include "api/view_matrices.h"
#include "api/field_selection.h"

#include <GL/gl.h>

#include <cmath>

namespace {

using V = qor::xyzVec<double>;
using scalar_field = qor::Field<double, V>;
using vector_field = qor::Field<V, V>;

void vertex(const V& p) { glVertex3d(p.x, p.y, p.z); }

// Depth 0.001 lies just behind the near plane at 0, so with the usual depth test these shapes
// appear in front of the model.
V client_point(camera_type& camera, ui::point p) { return camera.unproject_point(p.x, p.y, 0.001); }

// Null means that the name, the block's data or the scalar type is missing. The data check stands
// first because fields[k] may be read for a valid k only, and the element check is what makes the
// static_cast correct.
const scalar_field* scalar_on(fieldDraw::master_type& m, const std::string& name, int b) {
    const int k = m.field_index(name);
    if (!qor::field_has_data_at(m.fields, k, b) ||
        m.fields[size_t(k)]->element() != qor::field_element::scalar)
        return nullptr;
    return static_cast<const scalar_field*>(m.fields[size_t(k)]);
}

// rfind with position 0 can match at the very start only, so this is a prefix test: "$_N" passes,
// "N" does not.
bool starts_internal(const std::string& name) { return name.rfind("$_", 0) == 0; }

} // namespace

// Reads the matrices and viewport from GL, so it must be called outside glBegin and glEnd, and its
// result holds for the current view only.
V window_to_model(double x, double y, double depth) {
    qor::matrix4 mv, pr;
    glGetDoublev(GL_MODELVIEW_MATRIX, mv.data());
    glGetDoublev(GL_PROJECTION_MATRIX, pr.data());
    int vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    V out;
    qor::unproject4(x, y, depth, mv, pr, vp, out);
    return out;
}

// With relative set, `to` is an offset: from (1,0,0) and to (0,2,0) give a line ending at (1,2,0).
// The dot is drawn at `from`. Lighting is on afterwards, whatever it was before.
void draw_segment(const V& from, const V& to, float line_width, float point_size,
                  const RGBA& c, bool relative) {
    glDisable(GL_LIGHTING);
    glColor4d(c.red, c.green, c.blue, c.alpha);
    glLineWidth(line_width);
    glPointSize(point_size);
    glBegin(GL_POINTS);
    vertex(from);
    glEnd();
    glBegin(GL_LINES);
    vertex(from);
    vertex(relative ? to + from : to);
    glEnd();
    glEnable(GL_LIGHTING);
}

// The head is a four-sided pyramid without a base, s long and 0.3 * s from axis to corner: s = 10
// puts the base 10 behind the tip and the corners 3 off the axis. Opposite sides share a shade,
// 0.9 or 0.5 of the colour, which gives it form with lighting off.
void draw_arrow_head(const V& tip, const V& tail, double s, const RGBA& c) {
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    const V along = tip - tail;
    // A vector of no length has no direction to normalize.
    if (along.x == 0 && along.y == 0 && along.z == 0)
        return;
    const V u = along.normalized();
    // Turns u by a quarter about y or z, choosing the axis so that p cannot be parallel to u. For
    // u = (0,0,1) the first form gives (-1,0,0); the second would give u again, and the cross
    // product below would be zero.
    const V p = std::abs(u.z) > std::abs(u.x) && std::abs(u.z) > std::abs(u.y) ? V(-u.z, u.y, u.x)
                                                                               : V(-u.y, u.x, u.z);
    const V d1 = p.normalized(), d2 = u.cross(d1);
    const V base = tip - u * s;
    const double h = 0.3 * s;
    const V c1 = base - d1 * h, c2 = base + d1 * h, c3 = base - d2 * h, c4 = base + d2 * h;
    glDisable(GL_LIGHTING);
    glBegin(GL_TRIANGLES);
    glColor4d(0.9 * c.red, 0.9 * c.green, 0.9 * c.blue, c.alpha);
    for (const V& q : {tip, c1, c3, tip, c2, c4})
        vertex(q);
    glColor4d(0.5 * c.red, 0.5 * c.green, 0.5 * c.blue, c.alpha);
    for (const V& q : {tip, c3, c2, tip, c4, c1})
        vertex(q);
    glEnd();
    glEnable(GL_LIGHTING);
}

void draw_window_line(camera_type& camera, ui::point a, ui::point b, const RGBA& c) {
    glDisable(GL_LIGHTING);
    glColor4d(c.red, c.green, c.blue, c.alpha);
    // Both points are worked out before glBegin, as the camera's conversion may query GL.
    const V p = client_point(camera, a), q = client_point(camera, b);
    glBegin(GL_LINES);
    vertex(p);
    vertex(q);
    glEnd();
}

void draw_window_polyline(camera_type& camera, const std::vector<ui::point>& points,
                          const RGBA& c) {
    glDisable(GL_LIGHTING);
    glColor4d(c.red, c.green, c.blue, c.alpha);
    if (points.size() < 2)
        return;
    // No GL query may come between begin and end: the points first.
    std::vector<V> model;
    model.reserve(points.size());
    for (ui::point p : points)
        model.push_back(client_point(camera, p));
    // GL_LINES takes vertices in pairs, so inner points are sent twice: four points make three
    // segments from six vertices.
    glBegin(GL_LINES);
    for (size_t i = 0; i + 1 < model.size(); ++i) {
        vertex(model[i]);
        vertex(model[i + 1]);
    }
    glEnd();
}

void draw_window_rectangle(camera_type& camera, ui::point a, ui::point b, const RGBA& c) {
    glDisable(GL_LIGHTING);
    glColor4d(c.red, c.green, c.blue, c.alpha);
    // Neighbouring corners share one coordinate, so the loop does not cross itself whichever
    // opposite corners a and b are. (10,20) and (50,60) give (10,20), (10,60), (50,60), (50,20).
    const ui::point corners[4] = {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}};
    V p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = client_point(camera, corners[i]);
    glBegin(GL_LINE_LOOP);
    for (const V& q : p)
        vertex(q);
    glEnd();
}

// Depth 0.9999 is just short of the far plane, so the model covers the marker. h is half the side
// in pixels: h = 4 gives a black outline 8 wide around a filled white square 4 wide.
void draw_backdrop_marker(double x, double y, double h) {
    int vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (x <= 0 || y <= 0 || x >= vp[2] || y >= vp[3])
        return;
    auto square = [&](double r) {
        // Before the begin: no GL query inside it.
        const V q[4] = {window_to_model(x - r, y - r, 0.9999), window_to_model(x + r, y - r, 0.9999),
                        window_to_model(x + r, y + r, 0.9999),
                        window_to_model(x - r, y + r, 0.9999)};
        glBegin(GL_QUADS);
        for (const V& p : q)
            vertex(p);
        glEnd();
    };
    glLineWidth(1);
    glColor4d(0, 0, 0, 1);
    glPolygonMode(GL_FRONT, GL_LINE);
    square(h);
    glColor4d(1, 1, 1, 1);
    glPolygonMode(GL_FRONT, GL_FILL);
    square(h / 2);
}

// The matrix is stored by columns, so the first two numbers of columns 0, 4 and 8 tell where the
// model's x, y and z axes point on the screen. With an identity matrix the x arm ends at (70,40),
// the y arm at (40,70), and the z arm stays at (40,40).
void draw_axis_tripod() {
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    const double d = 0.001;
    const V origin = window_to_model(40, 40, d);
    struct axis {
        int column; // of the model-view: 0 x, 4 y, 8 z
        RGBA colour;
    };
    const axis axes[3] = {{0, {1, 0, 0, 1}}, {4, {0, 1, 0, 1}}, {8, {1, 1, 0, 1}}};
    double ends[3][2];
    for (int i = 0; i < 3; ++i) {
        const axis& a = axes[i];
        ends[i][0] = 40 + 30 * m[a.column];
        ends[i][1] = 40 + 30 * m[a.column + 1];
        draw_segment(window_to_model(ends[i][0], ends[i][1], d), origin, 1, 3, a.colour, false);
    }

    // The letters as window strokes (x1, y1, x2, y2) from the axis end.
    struct stroke {
        double x1, y1, x2, y2;
    };
    const std::vector<stroke> letters[3] = {
        {{0, 5, 8, -5}, {0, -5, 8, 5}},
        {{-4, 14, 0, 9}, {4, 14, 0, 9}, {0, 4, 0, 9}},
        {{0, 5, 8, 5}, {0, -5, 8, 5}, {0, -5, 8, -5}},
    };
    // All end points are converted here because window_to_model queries GL and cannot run between
    // glBegin and glEnd.
    std::vector<V> lines[3];
    for (int i = 0; i < 3; ++i)
        for (const stroke& s : letters[i]) {
            lines[i].push_back(window_to_model(ends[i][0] + s.x1, ends[i][1] + s.y1, d));
            lines[i].push_back(window_to_model(ends[i][0] + s.x2, ends[i][1] + s.y2, d));
        }
    V corners[3];
    // The corners sit halfway along the arms, and their depth is slightly nearer than that of the
    // arms, so the triangle is not hidden by them.
    for (int i = 0; i < 3; ++i)
        corners[i] = window_to_model(40 + 15 * m[axes[i].column], 40 + 15 * m[axes[i].column + 1],
                                     0.0009);

    // Needed again, since draw_segment has turned lighting back on.
    glDisable(GL_LIGHTING);
    glLineWidth(2);
    glBegin(GL_LINES);
    for (int i = 0; i < 3; ++i) {
        const RGBA& c = axes[i].colour;
        glColor3d(c.red, c.green, c.blue);
        for (const V& p : lines[i])
            vertex(p);
    }
    glEnd();

    glLineWidth(1);
    // The triangle is an outline from the front and filled from the back, which shows from which
    // side the axes are seen.
    glPolygonMode(GL_FRONT, GL_LINE);
    glPolygonMode(GL_BACK, GL_FILL);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) {
        const RGBA& c = axes[i].colour;
        glColor4d(c.red, c.green, c.blue, c.alpha);
        vertex(corners[i]);
    }
    glEnd();
}

// One cache serves every fieldDraw in the process. Emptying its masks makes draw_vectors build
// them again.
vector_masks& vector_sample_cache() {
    static vector_masks cache;
    return cache;
}

void thin_vector_nodes(fieldDraw& draw, double spacing) {
    fieldDraw::master_type& m = *draw.master;
    const int kn = m.field_index("$_N");
    if (spacing < 0 || draw.vx_function.empty() || draw.vy_function.empty() ||
        draw.vz_function.empty() || kn < 0)
        return;
    vector_masks& cache = vector_sample_cache();
    const int blocks = m.blocks_number();
    // Every node starts as kept, so the returns below, for a spacing near zero or a "$_N" that
    // holds no vectors, leave all nodes to be drawn.
    cache.masks.assign(size_t(blocks), {});
    for (int b = 0; b < blocks; ++b)
        cache.masks[size_t(b)].assign(size_t(m.nodes[b].size), true);
    if (spacing < 1e-10)
        return;
    // The spacing is a percentage of half_size: 2 with a half_size of 50 gives d = 1.
    const double d = spacing * 0.01 * draw.half_size;
    if (m.fields[size_t(kn)]->element() != qor::field_element::vector)
        return;
    auto* normals = static_cast<vector_field*>(m.fields[size_t(kn)]);
    for (int b = 0; b < blocks; ++b) {
        if (!normals->has_data(b))
            m.allocate_field_block(kn, b);
        const V* p = m.nodes[b].data;
        const V* nrm = normals->blocks[b].data;
        std::vector<bool>& mask = cache.masks[size_t(b)];
        const int n = m.nodes[b].size;
        // Each node still kept removes the others within d along every axis, unless their normals
        // point opposite ways, so both faces of a thin plate keep their vectors. With d = 1 and
        // equal normals, nodes at x = 0, 0.6 and 1.2 leave 0 and 1.2. The result depends on node
        // order, and each block is thinned on its own.
        for (int l = 0; l < n; ++l) {
            if (!mask[size_t(l)])
                continue;
            for (int k = 0; k < n; ++k)
                if (k != l && mask[size_t(k)] && std::abs(p[k].x - p[l].x) <= d &&
                    std::abs(p[k].y - p[l].y) <= d && std::abs(p[k].z - p[l].z) <= d &&
                    nrm[k].dot(nrm[l]) >= 0)
                    mask[size_t(k)] = false;
        }
    }
}

void draw_vectors(fieldDraw& draw, bool printing) {
    if (draw.vx_function.empty() || draw.vy_function.empty() || draw.vz_function.empty())
        return;
    vector_masks& cache = vector_sample_cache();
    fieldDraw::master_type& m = *draw.master;
    bool stale = draw.vector_spacing != cache.key || int(cache.masks.size()) != m.blocks_number();
    // The masks are indexed only while stale is false, which means their count matches the blocks.
    // Hidden blocks are not compared.
    for (int b = 0; !stale && b < m.blocks_number(); ++b)
        stale = qor::block_is_visible(b, m) &&
                int(cache.masks[size_t(b)].size()) != m.nodes[b].size;
    if (stale) {
        // thin_vector_nodes can return before it fills the masks; cleared first, they are then
        // empty and the loop below draws nothing.
        cache.masks.clear();
        thin_vector_nodes(draw, draw.vector_spacing);
        cache.key = draw.vector_spacing;
    }
    for (int b = 0; b < m.blocks_number(); ++b)
        if (qor::block_is_visible(b, m) && b < int(cache.masks.size()))
            draw_block_vectors(draw, b, cache.masks[size_t(b)], printing);
}

void draw_block_vectors(fieldDraw& draw, int b, const std::vector<bool>& mask, bool printing) {
    fieldDraw::master_type& m = *draw.master;
    if (starts_internal(draw.vx_function) || starts_internal(draw.vy_function) ||
        starts_internal(draw.vz_function) || b < 0 || b >= m.blocks_number())
        return;
    const scalar_field* fx = scalar_on(m, draw.vx_function, b);
    const scalar_field* fy = scalar_on(m, draw.vy_function, b);
    const scalar_field* fz = scalar_on(m, draw.vz_function, b);
    // Along the normals the x field alone gives the length, so the other two may be missing.
    if (!fx || (!draw.along_normals && (!fy || !fz)))
        return;
    const float line = printing ? 2 : 1, point = printing ? 6 : 3;
    const int n = std::min(m.nodes[b].size, int(mask.size()));
    const double head = draw.arrow_size * 0.01 * draw.half_size;
    for (int i = 0; i < n; ++i) {
        if (!mask[size_t(i)])
            continue;
        const double x = fx->blocks[b].data[i];
        V v;
        if (draw.along_normals) {
            // Values of -8e9 or less count as no value, and the node is skipped.
            if (x <= -8e9)
                continue;
            v = qor::node_normal(m, b, i) * x;
        } else {
            const double y = fy->blocks[b].data[i], z = fz->blocks[b].data[i];
            if (x <= -8e9 || y <= -8e9 || z <= -8e9)
                continue;
            v = V(x, y, z);
        }
        const V node = m.nodes[b].data[i];
        // The segment takes the scaled vector as an offset, but the arrow head needs the tip's
        // absolute position.
        draw_segment(node, v * draw.vector_scale, line, point, draw.vectors_colour, true);
        if (draw.draw_arrows)
            draw_arrow_head(node + v * draw.vector_scale, node, head, draw.vectors_colour);
    }
}
