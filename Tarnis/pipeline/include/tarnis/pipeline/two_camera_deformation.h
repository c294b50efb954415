#pragma once

// Model deformation from two calibrated cameras: each geometry marker's 3-D
// displacement between wind off and wind on, from its image displacements in
// the sensitive and the reference images, by least squares on the saved camera
// models linearised at the marker. Written to "<project>_D_Deform.dat".
#include "api/images_list.h"

// True when the file was written completely. Messages only when show is set
// and quiet_mode is clear. The file is replaced when the run ends, also after
// a failure: then it holds the header line only. A marker whose normal matrix
// is singular gets -1e10 for its displacement and length.
bool for_deformation(qor::imagesList &list, bool show);
