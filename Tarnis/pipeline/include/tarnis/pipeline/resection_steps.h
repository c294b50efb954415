#pragma once

// The resection commands of the source images and of the output cards.
#include "api/camera_features.h"
#include "api/image.h"
#include "api/images_list.h"

class CdlgResect;

// The resection options of the dialog's values; the camera is the reference
// camera for every image.
qor::resect_options resection_options(const CdlgResect &dialog);

// Resects one image onto the grid record. With ask the dialog is shown (a
// Cancel returns with ask still set); otherwise its remembered values are
// read and must pass their ranges. ask becomes false once past the dialog.
void bconvert_resect_image(qor::image &img, bool &ask);

void bconvert_resect_images_action(qor::imagesList& list);
void bconvert_resect_outputs_action(qor::imagesList& list);
