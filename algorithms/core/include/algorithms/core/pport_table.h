#pragma once
// The table of a correction by pressure ports: per port its position, tap value
// and image values, then the fitted polynomial and the largest deflection. It
// is copied whole by value to the report and to the report dialog.

// The most ports a table holds.
inline constexpr int pport_capacity = 1000;

struct pport_table {
    float x[pport_capacity] = {};     // column of each port used
    float y[pport_capacity] = {};     // row of each port used
    float p_tap[pport_capacity] = {}; // tap value ("Ptaps")
    float p_psp[pport_capacity] = {}; // mean of the image over the port's disc ("Ppsp")
    float diameter = 0;               // disc diameter in pixels
    int port_count = 0;
    float p_psp_corr[pport_capacity] = {}; // the fitted polynomial at p_psp ("Ppsp,corr")
    float delta[pport_capacity] = {};      // p_tap - p_psp ("Delta")
    float delta_corr[pport_capacity] = {}; // p_psp_corr - p_tap ("Delta,corr")
    int order = 0;                         // of the polynomial: 0, 1 or 2
    float a0 = 0, a1 = 0, a2 = 0;          // coefficients
    float d0 = 0, d1 = 0, d2 = 0;          // error figures
    int max_port = 0;                      // 1-based port of the largest |delta_corr|
    float max_deflection = 0;              // its delta_corr, signed
    float max_x = 0, max_y = 0;
    float max_p_psp_corr = 0;
    int regime = 0; // 1 corrects the image, 0 only fits and reports
};

// diameter 7, port_count at the capacity and every field from order to regime
// 0; the per-port arrays are left as they are.
void init_pport_table(pport_table &table);
