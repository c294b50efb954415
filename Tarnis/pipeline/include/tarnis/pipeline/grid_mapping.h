#pragma once

// The result images carried onto the project's grid: the pressure-sensitive
// camera resected from the markers, each result image sampled at every grid
// node through it and kept as a field function of the process field data's
// grid; accessors of that record, the grid written as the project's ".xyz"
// field, and two small routines of the images list. Nothing calls these
// routines from a menu.
#include "algorithms/camera/resect.h"
#include "api/camera_features.h"
#include "api/field_data.h"
#include "api/image.h"
#include "api/images_list.h"
#include "api/markers.h"

#include <string>
#include <vector>

// The members of the process field data, as they are (pointers may be null).
qor::markersArray *field_projected_markers();
qor::markersArray *field_image_markers();
qor::FieldMaster<qor::xyzVec<double>> &field_grid();
qor::markersArray *field_base_markers();
qor::FieldMaster<qor::xyzVec<double>> &field_base_grid();
void reset_field_data();

// The camera rows the mapping resects from a first image ("Irefe_Isens") and
// every later image is sampled through; zero until then, kept for the life of
// the process.
resect_camera &mapping_camera();

// A node without a value.
inline constexpr double no_node_value = -1e10;

// The value of the image at the node's projection through the mapping camera:
// bilinear in double over four pixels, no_node_value when all four are
// background (some of them are read as they are). A projection that is not in
// 0 <= px < width - 1, 0 <= py < height - 1 (NaN included) leaves the value.
void sample_image_at_node(double x, double y, double z, const qor::cameraFeatures &camera,
                          const qor::image &im, double &value);

// The mapping's sampling step: per block of `grid`, one value per node,
// no_node_value unless the block is visible and the node selected (or nothing
// selected; a grid without selection flags selects nothing), taking the node's
// position from `positions` (the grid itself, or the base grid of a wind-off
// image, which must have the same blocks and node counts).
std::vector<std::vector<double>> sample_grid_nodes(qor::FieldMaster<qor::xyzVec<double>> &grid,
                                                   const qor::FieldMaster<qor::xyzVec<double>> &positions,
                                                   const qor::cameraFeatures &camera,
                                                   const qor::image &im);

// Maps one image onto the grid as a field named after it: aligned onto the
// standard image markers (the first image) or through the first image's map,
// the camera resected for the first image only. A name in use asks for "_rs"
// when interactive, and otherwise keeps the existing field (blocks that hold
// values keep them). False, with the reason told when interactive, for marker
// counts that do not match, fewer than 9 active markers, a failed alignment or
// resection, and a wind-off image whose base grid or base markers are absent
// or do not match the grid (also logged).
bool map_image_to_grid(qor::FieldMaster<qor::xyzVec<double>> &grid, const qor::image &im,
                       int resect_type, bool first, bool interactive);

// Maps "Irefe_Isens", "Pressure", "P_Pstat", "Cp" and "T" where present, in
// this order, loading the project's grid first when the resection data are
// absent; the first failure ends it with false. Cancel in the resection or
// alignment dialog answers true. The caller's wait cursor is ended around the
// dialogs and is on again at every way out.
bool map_result_images_to_grid(qor::imagesList &list, bool interactive);

// Writes the process field data, when its grid has a block, to the project's
// field_3d_file, named "<project name>.xyz" when empty and resolved against
// the project file's folder. The project itself is not saved.
void save_project_field();

// Reads an image file into the list (no marker file, no name, the whole image).
void open_image_file(qor::imagesList &list, const std::string &path);
// The image's markers become a copy of the given ones, in order.
void set_image_markers(qor::image &im, const qor::markersArray &markers);
