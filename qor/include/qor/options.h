#pragma once
// Parameter blocks of the processing routines, copied by value.

namespace qor {

struct automark_options {
    int markers_shape = 1;     // 0 bright markers ("Peaks"), 1 dark markers ("Pits")
    int markers_width = 6;     // marker size in pixels
    double knife_level = 6.0;  // multiplier of the detection threshold
    int fix_first = 0;         // existing markers that a detection keeps
};

struct convert_options {
    int field_idx = 0;         // 0 "Cp", 1 "P_Pstat", 2 "Pressure", 3 "Irefe_Isens"
    bool threshold = false;    // clip the result to min_f .. max_f
    double min_f = -5.0;
    double max_f = 5.0;
};

} // namespace qor
