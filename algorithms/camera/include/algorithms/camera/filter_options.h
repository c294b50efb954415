#pragma once
// Parameter block of the window filters with threshold cuts. The filter
// dialog of the processing library derives from it, so it lives here, below
// every caller.

namespace qor {

struct filter_options {
    int method_id = 1;   // 0 cuts only, 1 flat, 2 Gauss, 3 fast 3-D Gauss, 4 median
    int dx = 3;          // window width
    int dy = 3;          // window height
    double min_f = -1e7; // lower cut: below it a pixel becomes background
    double max_f = 1e7;  // upper cut: values above it are clipped
    int darning = 0;     // percent
    int threshold = 10;  // percent of the value range (fast 3-D Gauss)
    int count = 1;       // passes
};

} // namespace qor
