#pragma once

// "Dress Image": an image of the plug-in's list put onto the grid as seen
// through the viewer's current view. Init chooses the image and sets the view
// angle from the reference camera (or loads the view kept under "Dress");
// Realize projects every node onto the image and stores the value found there
// as a new field named after the image.
#include "api/camera_features.h"
#include "api/field_data.h"
#include "api/images_list.h"
#include "api/xyz_vec.h"

#include <string>

namespace kel3d {

// One record of the plug-in, empty at load and never reset.
struct dress_options {
    bool check_normals = false; // reject nodes whose normal points away
    bool load_viewing = false;  // Init loads "Dress" instead of the camera's angle
    qor::imagesList *images = nullptr;
    qor::field_data<double> *data = nullptr;
    qor::cameraFeatures *camera = nullptr;

    // The mapping of Realize; false when a prerequisite is missing.
    bool dress_field(bool reuse);
};

dress_options &dress_record();
// The camera file the "Camera Features" button edits; empty at load.
std::string &dress_camera_file();

// The node's eye-space position scaled onto the far plane. False when the
// check is on and the normal faces away (the point is then untouched), and
// whenever the node is at or behind the eye or its position is not finite.
// The camera's model-view is applied (through the viewer's hook when it has
// one) and left there.
bool project_to_far_plane(const qor::xyzVec<double> &node, const qor::xyzVec<double> &normal,
                          qor::field_viewing<double> &view, bool check, qor::xyzVec<double> &point);
// The same with the model-view M (column-major) already formed.
bool project_with(const double *M, double z_far, const qor::xyzVec<double> &node,
                  const qor::xyzVec<double> &normal, bool check, qor::xyzVec<double> &point);

void dress_init(qor::imagesList &list, qor::field_data<double> &data);
// True exactly when Init set the angle from the camera.
bool dress_view_not_loaded();
// Works on the record's field data, not the one given.
void dress_realize(qor::field_data<double> &data);

// The records' forms: Init with the plug-in images list.
void dress_init_command(qor::field_data<double> &data);
void dress_realize_command(qor::field_data<double> &data);

} // namespace kel3d
