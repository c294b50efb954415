#pragma once
// Correcting a result image by pressure ports: the image averaged over a disc
// around each active port, the tap values fitted against these means by a
// polynomial of order 0, 1 or 2, and the report of the fit.

#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/pport_table.h"
#include "api/markers.h"

#include <string>
#include <vector>

// Fills the table from the active ports (at most the first pport_capacity);
// with regime 1 the polynomial is applied to every pixel of data. A failed run
// (too few ports, no image points, a singular fit) is told whatever quiet_mode
// says, sets regime to -1 and leaves data alone. The ROI is not consulted.
void correct_by_pressure_ports(float_store &data, const bool_store &bkgr, const bool_store &roi,
                               const qor::markersArray &ports, pport_table &table, int &regime,
                               int order, float diameter);

// The report's lines, without line breaks.
std::vector<std::string> pport_report_lines(const pport_table &table);
// Writes the report lines to the file, replacing it; nothing when it cannot
// be opened.
void pressure_port_report(const std::string &file, pport_table table);
