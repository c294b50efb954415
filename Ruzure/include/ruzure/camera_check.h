#pragma once

// The check of the camera files named by the project: section "camera" must
// hold usable focus, dx, dy, ncx, ncy, nfx, nfy, cx and cy.
namespace ruzure {

// Each sets camera_ok of every counted slot of its table, reports each missing
// file and the first wrong key of each file, and is true when every file passed.
bool check_calibration_camera_files();
bool check_calculation_camera_files();

} // namespace ruzure
