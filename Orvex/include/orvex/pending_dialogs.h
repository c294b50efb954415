#pragma once

// The dialogs the view's commands open whose own windows come later: each
// holds the record the command presets and reads back, and runs modally so a
// script can answer it.
#include "api/field_master.h"
#include "api/palette.h"
#include "api/xyz_vec.h"
#include "ui/dialog.h"

#include <string>

// The view's placement: "Viewport Options" and the pages of "Manual Viewing".
#include "orvex/dlg_rotate_zoom.h"
#include "orvex/dlg_scroll_zoom.h"
#include "orvex/dlg_view_angle.h"
#include "orvex/dlg_viewing.h"
