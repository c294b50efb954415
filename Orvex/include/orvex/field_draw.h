#pragma once

// The display state of the document's field: one display list per block, the
// bounding box of the visible blocks with its centre and half size, the value
// range and name of the active function, the vector settings and the chart's
// section polylines.
#include "api/field_master.h"
#include "api/palette.h"
#include "api/polyline.h"
#include "api/xyz_vec.h"

#include <GL/gl.h>

#include <string>
#include <utility>
#include <vector>

class fieldDraw {
public:
    using master_type = qor::FieldMaster<qor::xyzVec<double>>;

    // Reset, then the Appearance options from the settings and the palette file.
    explicit fieldDraw(master_type* master);
    virtual ~fieldDraw();
    fieldDraw(const fieldDraw&) = delete;
    fieldDraw& operator=(const fieldDraw&) = delete;

    // Names that are no function become empty; no vectors; an empty box and
    // range; no lists, no section polylines; the base family made when there is
    // no family and reset to the model colour and the global palette.
    void reset();
    // The box, its centre and half size, the active function's range, and the
    // lists of every block anew.
    void rebuild();
    // The box and the value range empty (the largest float and its negative),
    // to be found anew.
    void reset_extents();

    // A block is shown when its family (an empty name is first set to the base
    // family's) is in the process's families and active.
    bool block_shown(int b);
    // The colour of the block's family when that is shown, else the model colour.
    RGBA surface_colour(int b);
    // The block's family name (an empty one becomes the base family's), and of
    // its family: the function, the range ((0, 0) when missing) and a copy of
    // the palette (the default when missing).
    std::string family_name_of_block(int b);
    std::string family_function_of_block(int b);
    std::pair<double, double> family_range_of_block(int b);
    palette family_palette_of_block(int b);

    // The block's surface (and mesh lines) into display list `list`; nothing
    // for a block of another kind or one not shown.
    void build_structured_list(int b, int list);
    void build_unstructured_list(int b, int list);
    // The colour of block n when every block shows its own.
    static RGBA block_colour(int n);
    // Red points at every selected node of the field (nothing without any).
    void draw_selected_nodes(float size);
    // A white dot in a red ring at one node.
    void draw_marker(int b, int n, float size);
    // Red points at the nodes (blocks[k], nodes[k]).
    void draw_node_points(const std::vector<int>& blocks, const std::vector<int>& nodes,
                          float size);
    // The node lifted along its normal by 0.002 of the half size.
    qor::xyzVec<double> lifted_node(int b, int n) const;
    // The face modes and the mesh overlay from the Appearance options; the
    // lists are rebuilt when the overlay changes.
    void apply_appearance();
    // The Appearance dialog; OK recolours the base family and applies.
    void edit_appearance();
    // Lights, face modes and every list, in the frame.
    void draw_lists();

    master_type* master;
    int list_count = 0; // list b + 1 belongs to block b
    // The selected nodes go into one list that every block's list calls; the
    // plain form (compiled into each) is kept to prove them alike.
    bool selection_in_each_list = false;
    int selection_list = 0; // list_count + 1 while compiled
    // Surfaces go into the lists through vertex arrays; the plain form (a call
    // per vertex) is kept to prove them alike, and serves a specular that
    // follows the colour and elements of other than three corners.
    bool plain_lists = false;
    qor::xyzVec<double> box_min, box_max, box_centre;
    double half_size = 0;
    double function_min = 0, function_max = 0;
    bool range_reset = true;
    std::string active_function;
    bool axes_tripod = true;
    bool spectrum_drawn = false;
    bool show_blocks = false;
    bool draw_vectors = false;
    bool along_normals = false;
    bool draw_arrows = false;
    std::string vx_function, vy_function, vz_function;
    double vector_scale = 1.0;
    double vector_spacing = 0; // percent of the model size
    double arrow_size = 3;     // percent of the model size
    RGBA vectors_colour{1, 1, 1, 1};
    std::vector<qor::FieldPolyline> section_polylines;

    // The global palette's entries and range the lists were compiled with.
    palette compiled_palette;

private:
    struct vertex_colouring;
    struct block_arrays;
    vertex_colouring colouring_of(int b);
    RGBA vertex_colour(const vertex_colouring& c, int b, int node) const;
    void emit_vertex(const vertex_colouring& c, int b, int node);
    // Every node's position, normal and colour once, the specular set; false
    // (nothing filled) when the block needs the plain form.
    bool fill_arrays(const vertex_colouring& c, int b, block_arrays& a);
    // A block's list begun: colour material on, the specular dark.
    void open_list(int list);
    // Lighting off, the mesh colour.
    void begin_mesh_lines();
    void delete_lists();
    void compile_lists();
    // The selected nodes, lifted.
    std::vector<qor::xyzVec<double>> selected_points() const;
    // At the end of a block's list: the selected nodes, or a call of their list.
    void add_selected_nodes();
    float specular_[4] = {0, 0, 0, 1}; // of the list being compiled
};

// The face modes and whether mesh lines go into the lists: one for the
// program, GL_LINE and no lines until the first fieldDraw applies its options.
struct polygon_state {
    GLenum front = GL_LINE;
    GLenum back = GL_LINE;
    bool mesh_overlay = false;
};
polygon_state& polygon_modes();

// The node's "$_N" value, (0, 0, 1) without one.
qor::xyzVec<double> node_normal(fieldDraw::master_type& master, int b, int n);

// The box of the nodes of the visible blocks; (1e32, 1e32, 1e32) and its
// negative when no node is visible.
void field_bounding_box(fieldDraw::master_type& master, qor::xyzVec<double>& min,
                        qor::xyzVec<double>& max);

// Sets a family's colour; nothing when there is no such family.
void set_family_colour(const std::string& name, const RGBA& colour);

// The Appearance options' palette and colours.
palette copy_global_palette();
// The palette's entries, name, range and mapping, then the range given.
void set_global_palette(const palette& p, double minimum, double maximum);
int field_from_family();
// The model colour, or the background colour.
RGBA appearance_colour(bool model);
