// The GL half of the field's display state: one compiled list per block, its
// vertex colours, the node marks and the face modes.
#include "orvex/dlg_options_appearance.h"
#include "orvex/field_draw.h"
#include "orvex/gl_calls.h"

#include "api/field.h"
#include "api/field_data.h"
#include "api/field_pick.h"
#include "api/field_selection.h"
#include "api/topology.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"
#include "ui/progress.h"

#include <algorithm>

namespace {

using scalar_field = qor::Field<double, qor::xyzVec<double>>;

// Fields keep their values in another module's class at times: by kind, not type.
const scalar_field* scalar_values(fieldDraw::master_type& m, int k, int b) {
    if (!qor::field_has_data_at(m.fields, k, b))
        return nullptr;
    qor::FieldBase<qor::xyzVec<double>>* f = m.fields[size_t(k)];
    if (f->element() != qor::field_element::scalar)
        return nullptr;
    return static_cast<const scalar_field*>(f);
}

// No value (-1e10 and below) takes the first colour whatever the range.
RGBA palette_colour(const palette& p, double v) {
    RGBA c;
    if (v <= -1e10 && !p.entries.empty())
        return p.entries.front();
    p.color_at(v, c);
    return c;
}

// Red points of a size, lighting off around them; nothing without points.
void red_points(const std::vector<qor::xyzVec<double>>& points, float size) {
    if (points.empty())
        return;
    gl_calls& g = gl();
    g.disable(GL_LIGHTING);
    g.point_size(size);
    g.colour(1, 0, 0, 1);
    g.begin(GL_POINTS);
    for (const auto& p : points)
        g.vertex(p.x, p.y, p.z);
    g.end();
    g.enable(GL_LIGHTING);
}

// Fields of more nodes than this show their progress while compiled.
constexpr long long large_field_nodes = 1'000'000;

} // namespace

// One state shared by all fields, made at the first call. mesh_overlay is read while lists are
// compiled, front and back when they are drawn.
polygon_state& polygon_modes() {
    static polygon_state modes;
    return modes;
}

qor::xyzVec<double> node_normal(fieldDraw::master_type& master, int b, int n) {
    return qor::node_normal(master, b, n);
}

// How one block's vertices are coloured: a fixed colour, or a palette over the
// values of a function (then the specular may follow the colour).
struct fieldDraw::vertex_colouring {
    RGBA fixed;
    const scalar_field* values = nullptr;
    bool by_family = false; // the family's palette, else the global one
    palette family_palette;
    bool shade_follows = false;
};

// Tries the choices in order: block colours, the surface colour when the active function has no
// data here, then the family's function with its palette or the active function with the global
// one. A field that is missing or not scalar leaves values null and falls back to the surface
// colour.
fieldDraw::vertex_colouring fieldDraw::colouring_of(int b) {
    vertex_colouring c;
    if (show_blocks) {
        c.fixed = block_colour(b);
        return c;
    }
    const int k = active_function.empty() ? -1 : master->field_index(active_function);
    // The active function must have data on the block even when the colours come from the family's
    // function.
    if (!qor::field_has_data_at(master->fields, k, b)) {
        c.fixed = surface_colour(b);
        return c;
    }
    const bool no_shade = appearance_options().no_shade_field != 0;
    if (field_from_family()) {
        const std::string family = family_name_of_block(b);
        const int f = master->field_index(family_function_of_block(b));
        c.values = family.empty() ? nullptr : scalar_values(*master, f, b);
        if (!c.values) {
            c.fixed = surface_colour(b);
            return c;
        }
        c.family_palette = family_palette_of_block(b);
        const auto range = family_range_of_block(b);
        // The range is set on the palette held by this colouring, so the global palette keeps its
        // own.
        c.family_palette.set_range(range.first, range.second);
        c.by_family = true;
    } else {
        c.values = scalar_values(*master, k, b);
        if (!c.values) {
            c.fixed = surface_colour(b);
            return c;
        }
    }
    c.shade_follows = no_shade;
    return c;
}

RGBA fieldDraw::vertex_colour(const vertex_colouring& c, int b, int node) const {
    if (!c.values)
        return c.fixed;
    const palette& map = c.by_family ? c.family_palette : appearance_options().palette;
    return palette_colour(map, c.values->blocks[b].data[node]);
}

// Normal, specular and colour go before the vertex, because GL gives a vertex the attributes
// current at that moment. With shade_follows the highlight takes the vertex colour; otherwise
// specular_ stays as open_list set it, black.
void fieldDraw::emit_vertex(const vertex_colouring& c, int b, int node) {
    gl_calls& g = gl();
    const qor::xyzVec<double> n = qor::node_normal(*master, b, node);
    g.normal(n.x, n.y, n.z);
    const RGBA colour = vertex_colour(c, b, node);
    if (c.values && c.shade_follows) {
        specular_[0] = float(colour.red);
        specular_[1] = float(colour.green);
        specular_[2] = float(colour.blue);
        specular_[3] = 1;
    }
    g.specular(specular_);
    g.colour(colour.red, colour.green, colour.blue);
    const qor::xyzVec<double>& p = master->nodes[b].data[node];
    g.vertex(p.x, p.y, p.z);
}

struct fieldDraw::block_arrays {
    std::vector<gl_node> nodes;
    // In pieces of at most `piece` indices (whole primitives), so that no
    // count overflows.
    void draw(GLenum mode, const std::vector<GLuint>& indices, size_t piece) const {
        for (size_t first = 0; first < indices.size(); first += piece)
            gl().draw_elements(mode, nodes.data(), indices.data() + first,
                               GLsizei(std::min(piece, indices.size() - first)));
    }
};

// False sends the caller to emit_vertex, before anything has gone to GL. On success there is one
// entry per node, so the indices drawn are plain node numbers and a node shared by several
// elements is coloured only once.
bool fieldDraw::fill_arrays(const vertex_colouring& c, int b, block_arrays& a) {
    const int count = master->nodes[b].size;
    // A specular per vertex has no array; too few values would be read past.
    if (plain_lists || (c.values && c.shade_follows) ||
        (c.values && c.values->blocks[b].size < count))
        return false;
    a.nodes.resize(size_t(count));
    const qor::xyzVec<double>* normals = qor::node_normals(*master, b);
    for (int node = 0; node < count; ++node) {
        const qor::xyzVec<double>& p = master->nodes[b].data[node];
        const qor::xyzVec<double> n = normals ? normals[node] : qor::xyzVec<double>(0, 0, 1);
        const RGBA colour = vertex_colour(c, b, node);
        a.nodes[size_t(node)] = {{float(colour.red), float(colour.green), float(colour.blue)},
                                 {float(n.x), float(n.y), float(n.z)},
                                 {float(p.x), float(p.y), float(p.z)}};
    }
    // One specular serves all vertices, since colours that drive it were turned away above.
    // open_list must have run before, as it resets specular_.
    gl().specular(specular_);
    return true;
}

// Starts a list that the caller closes with end_list. Color material lets the colour calls set the
// lit material, and the specular goes back to black so that no highlight carries over from the
// block before.
void fieldDraw::open_list(int list) {
    gl().new_list(GLuint(list));
    gl().enable(GL_COLOR_MATERIAL);
    specular_[0] = specular_[1] = specular_[2] = 0;
    specular_[3] = 1;
}

// Lighting goes off so that lines show the plain mesh colour; the caller turns it on again after
// the last line.
void fieldDraw::begin_mesh_lines() {
    const RGBA& mesh = appearance_options().mesh;
    gl().disable(GL_LIGHTING);
    gl().colour(mesh.red, mesh.green, mesh.blue);
}

// Compiles one quad strip per pair of neighbouring rows, then the overlay and the selected nodes.
// A hidden block or an unusable grid returns before open_list, so its list number stays undefined,
// and GL ignores calls to such a list.
void fieldDraw::build_structured_list(int b, int list) {
    qor::StructMesh* grid = master->topology(b)->as_struct();
    if (!grid || !block_shown(b))
        return;
    const int ni = grid->ni, nj = grid->nj;
    const int count = master->nodes[b].size;
    if (ni < 1 || nj < 1 || (long long)ni * nj > count)
        return; // a grid larger than its nodes draws nothing
    const vertex_colouring c = colouring_of(b);
    gl_calls& g = gl();
    open_list(list);
    block_arrays a;
    if (fill_arrays(c, b, a)) {
        std::vector<GLuint> strip(2 * size_t(ni));
        for (int j = 0; j + 1 < nj; ++j) {
            for (int i = 0; i < ni; ++i) {
                // Row j + 1 comes before row j: with ni = 3 and j = 0 the strip is 3, 0, 4, 1, 5,
                // 2. The other branch keeps the same order, so the faces point the same way.
                strip[2 * size_t(i)] = GLuint(i + (j + 1) * ni);
                strip[2 * size_t(i) + 1] = GLuint(i + j * ni);
            }
            // The strip goes out in one piece, since cutting it would lose the quad at the cut.
            a.draw(GL_QUAD_STRIP, strip, strip.size());
        }
    } else {
        for (int j = 0; j + 1 < nj; ++j) {
            g.begin(GL_QUAD_STRIP);
            for (int i = 0; i < ni; ++i) {
                emit_vertex(c, b, i + (j + 1) * ni);
                emit_vertex(c, b, i + j * ni);
            }
            g.end();
        }
    }
    if (polygon_modes().mesh_overlay) {
        begin_mesh_lines();
        // Joins n nodes from first on, step apart: 1 along a row, ni along a column. With ni = 3
        // and nj = 2, row 1 is 3, 4, 5 and column 2 is 2, 5.
        auto strip = [&](int first, int step, int n) {
            g.begin(GL_LINE_STRIP);
            for (int k = 0; k < n; ++k) {
                const qor::xyzVec<double> p = lifted_node(b, first + k * step);
                g.vertex(p.x, p.y, p.z);
            }
            g.end();
        };
        for (int j = 0; j < nj; ++j)
            strip(j * ni, 1, ni);
        for (int i = 0; i < ni; ++i)
            strip(i, ni, nj);
        g.enable(GL_LIGHTING);
    }
    add_selected_nodes();
    g.end_list();
}

// Compiles three-cornered elements as indexed triangles when the arrays can be filled, and
// otherwise one polygon per element. An element with a corner outside the nodes is left out of
// both the surface and the overlay.
void fieldDraw::build_unstructured_list(int b, int list) {
    qor::UnstructMeshBase* cells = master->topology(b)->as_unstruct();
    if (!cells || !block_shown(b))
        return;
    const int elements = cells->size().first, corners = cells->size().second;
    const int count = master->nodes[b].size;
    auto inside = [&](int e) {
        for (int k = 0; k < corners; ++k) {
            const int n = cells->index(e, k);
            if (n < 0 || n >= count)
                return false; // a corner outside the block's nodes: no element
        }
        return true;
    };
    const vertex_colouring c = colouring_of(b);
    gl_calls& g = gl();
    open_list(list);
    block_arrays a;
    if (corners == 3 && fill_arrays(c, b, a)) {
        // GL fills a polygon of three corners as the triangle from its second
        // corner; in that order the triangles give the polygons' pixels.
        std::vector<GLuint> triangles;
        triangles.reserve(3 * size_t(elements));
        for (int e = 0; e < elements; ++e)
            if (inside(e))
                for (int k : {1, 2, 0})
                    triangles.push_back(GLuint(cells->index(e, k)));
        // 3 << 20 indices are 1,048,576 whole triangles; the piece must stay a multiple of 3, or a
        // triangle would be split between two calls.
        a.draw(GL_TRIANGLES, triangles, 3 << 20);
    } else {
        for (int e = 0; e < elements; ++e) {
            if (!inside(e))
                continue;
            g.begin(GL_POLYGON);
            for (int k = 0; k < corners; ++k)
                emit_vertex(c, b, cells->index(e, k));
            g.end();
        }
    }
    if (polygon_modes().mesh_overlay) {
        begin_mesh_lines();
        for (int e = 0; e < elements; ++e) {
            if (!inside(e))
                continue;
            g.begin(GL_LINE_LOOP);
            for (int k = 0; k < corners; ++k) {
                const qor::xyzVec<double> p = lifted_node(b, cells->index(e, k));
                g.vertex(p.x, p.y, p.z);
            }
            g.end();
        }
        g.enable(GL_LIGHTING);
    }
    add_selected_nodes();
    g.end_list();
}

// Block lists are numbered 1 to list_count without gaps. The list of selected nodes lies past
// them, so it is freed on its own.
void fieldDraw::delete_lists() {
    gl().delete_lists(1, list_count);
    if (selection_list > 0)
        gl().delete_lists(GLuint(selection_list), 1);
    list_count = 0;
    selection_list = 0;
}

// Runs while a block's list is open: either the points are compiled into it, or only a call to the
// shared list is stored. Both ways show the selected nodes of all blocks.
void fieldDraw::add_selected_nodes() {
    if (selection_in_each_list)
        draw_selected_nodes(4);
    else if (selection_list > 0)
        gl().call_list(GLuint(selection_list));
}

// List b + 1 belongs to block b and list blocks + 1 to the selected nodes: with 3 blocks, lists 1
// to 3 and list 4.
void fieldDraw::compile_lists() {
    delete_lists();
    compiled_palette = appearance_options().palette;
    const int blocks = master->blocks_number();
    long long nodes = 0;
    for (int b = 0; b < blocks; ++b)
        nodes += master->nodes[b].size;
    ui::progress_ctrl bar;
    if (nodes > large_field_nodes) {
        bar.create(ui::WS_CHILD | ui::WS_VISIBLE | ui::PBS_SMOOTH, ui::rect{200, 270, 700, 290},
                   nullptr, 1);
        bar.set_range(0, blocks);
    }
    // Compiled before the block lists, since no list is made inside another.
    if (!selection_in_each_list) {
        const auto points = selected_points();
        if (!points.empty()) {
            gl().new_list(GLuint(blocks + 1));
            red_points(points, 4);
            gl().end_list();
            selection_list = blocks + 1;
        }
    }
    for (int b = 0; b < blocks; ++b) {
        qor::TopologyBase* t = master->topology(b);
        if (t && t->as_struct())
            build_structured_list(b, list_count + 1);
        else if (t && t->as_unstruct())
            build_unstructured_list(b, list_count + 1);
        // Counted even when the block compiled nothing, so that list numbers keep matching block
        // numbers.
        ++list_count;
        bar.set_pos(b + 1);
    }
}

// The low three bits of n switch red, green and blue on. The whole-number quotients by 8, 16 and
// 32 then raise a channel that is off, while one that is on stays 1, and the last index of each
// group of 8, 16 or 32 is dimmed in one channel. Block 8 gives red 0.25 / 1.25 = 0.2 and no green
// or blue; block 7 gives (1, 1, 0.75).
RGBA fieldDraw::block_colour(int n) {
    const double r8 = n / 8, g16 = n / 16, b32 = n / 32;
    RGBA c;
    c.red = (n % 2 + 0.25 * r8) / (1 + 0.25 * r8);
    if (n % 32 == 31)
        c.red *= 0.95;
    c.green = ((n % 4) / 2 + 0.5 * g16) / (1 + 0.5 * g16);
    if (n % 16 == 15)
        c.green *= 0.85;
    c.blue = ((n % 8) / 4 + 0.75 * b32) / (1 + 0.75 * b32);
    if (n % 8 == 7)
        c.blue *= 0.75;
    c.alpha = 1;
    return c;
}

// Shifts the node along its normal so that lines and points do not share the depth of the surface
// under them. With half_size 50 and a unit normal the shift is 0.1.
qor::xyzVec<double> fieldDraw::lifted_node(int b, int n) const {
    return master->nodes[b].data[n] + qor::node_normal(*master, b, n) * (0.002 * half_size);
}

std::vector<qor::xyzVec<double>> fieldDraw::selected_points() const {
    // The flags as the selection keeps them; a field without them (or a block
    // without nodes) selects nothing.
    std::vector<qor::xyzVec<double>> points;
    const int k = master->field_index("$_selection");
    if (k < 0 || master->fields[size_t(k)]->element() != qor::field_element::flag)
        return points;
    const auto& flags = static_cast<const qor::Field<bool, qor::xyzVec<double>>&>(
        *master->fields[size_t(k)]);
    for (int b = 0; b < master->blocks_number(); ++b) {
        if (!flags.has_data(b))
            continue;
        const int n = std::min(master->nodes[b].size, flags.blocks[b].size);
        for (int i = 0; i < n; ++i)
            if (flags.blocks[b].data[i])
                points.push_back(lifted_node(b, i));
    }
    return points;
}

void fieldDraw::draw_selected_nodes(float size) { red_points(selected_points(), size); }

// Draws two points at one spot, white at size - 2 and then red at size. Under GL's default depth
// comparison a later pixel of equal depth is dropped, so the white centre stays and the red shows
// as a rim. Below size 3 no point is drawn.
void fieldDraw::draw_marker(int b, int n, float size) {
    gl_calls& g = gl();
    g.disable(GL_LIGHTING);
    if (size >= 3) {
        const qor::xyzVec<double> p = lifted_node(b, n);
        g.point_size(size - 2);
        g.colour(1, 1, 1, 1);
        g.begin(GL_POINTS);
        g.vertex(p.x, p.y, p.z);
        g.end();
        g.point_size(size);
        g.colour(1, 0, 0, 1);
        g.begin(GL_POINTS);
        g.vertex(p.x, p.y, p.z);
        g.end();
    }
    g.enable(GL_LIGHTING);
}

// Pairs blocks[k] with nodes[k] and drops entries past the shorter list. Each pair must name an
// existing node.
void fieldDraw::draw_node_points(const std::vector<int>& blocks, const std::vector<int>& nodes,
                                 float size) {
    const size_t n = std::min(blocks.size(), nodes.size());
    std::vector<qor::xyzVec<double>> points;
    points.reserve(n);
    for (size_t k = 0; k < n; ++k)
        points.push_back(lifted_node(blocks[k], nodes[k]));
    red_points(points, size);
}

// Option 0 fills, 1 draws lines, and front 2 fills with the mesh on top; other values leave the
// mode as it was. Only a changed overlay needs a rebuild, because it is compiled into the lists,
// while draw_lists sets the face modes at each drawing.
void fieldDraw::apply_appearance() {
    ui::wait_cursor wait;
    const dlgOptionsAppearance& o = appearance_options();
    polygon_state& modes = polygon_modes();
    if (o.front == 0 || o.front == 2)
        modes.front = GL_FILL;
    else if (o.front == 1)
        modes.front = GL_LINE;
    if (o.back == 0)
        modes.back = GL_FILL;
    else if (o.back == 1)
        modes.back = GL_LINE;
    const bool overlay = o.front == 2;
    if (overlay != modes.mesh_overlay) {
        modes.mesh_overlay = overlay;
        rebuild();
    }
}

void fieldDraw::edit_appearance() {
    if (appearance_options().do_modal() != ui::IDOK)
        return;
    // The base family's colour is set first, so that a rebuild in apply_appearance comes after it.
    set_family_colour(qor::base_family_name(), appearance_colour(true));
    apply_appearance();
}

void fieldDraw::draw_lists() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // GL transforms a light's position by the modelview matrix of that moment. With the identity
    // loaded the light stays fixed to the viewer while the field turns; the pop brings the view
    // back before the lists run.
    glLoadIdentity();
    const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1}, specular[] = {0.5f, 0.5f, 0.5f, 1},
                  diffuse[] = {0.5f, 0.5f, 0.5f, 1}, position[] = {0, 0, 1, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    // Back faces are lit with the reversed normal, so both sides of an open surface are shaded.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glPolygonMode(GL_FRONT, polygon_modes().front);
    glPolygonMode(GL_BACK, polygon_modes().back);
    glEnable(GL_COLOR_MATERIAL);
    for (int i = 1; i <= list_count; ++i)
        gl().call_list(GLuint(i));
}
