#pragma once

// The two-camera calibration of a double-paint project: for the sensitive and
// then the reference camera, the camera model fitted to the wind-off image's
// markers paired by position with the grid record's geometry markers (the
// image rows counted from the bottom), written with its fit errors to
// "<project>_D_Calibr.dat" and saved for the deformation.
#include "api/images_list.h"

// True when both cameras were calibrated and the file written. Messages only
// when show is set and quiet_mode is clear. The file is replaced when the run
// ends, also after a failure: then it holds the cameras done before it.
bool for_calibration(qor::imagesList &list, bool show);
