/*
 * Resets a port table's settings, fit results and maximum to their starting values; the per-port
 * arrays are not touched.
 */
#include "algorithms/core/pport_table.h"

void init_pport_table(pport_table &table) {
    table.diameter = 7.0f;
    table.port_count = pport_capacity;
    table.order = 0;
    table.a0 = table.a1 = table.a2 = 0;
    table.d0 = table.d1 = table.d2 = 0;
    table.max_port = 0;
    table.max_deflection = 0;
    table.max_x = table.max_y = 0;
    table.max_p_psp_corr = 0;
    table.regime = 0;
}
