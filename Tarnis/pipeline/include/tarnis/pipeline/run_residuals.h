#pragma once

// The residuals the alignment and the resection steps compute, one line per
// image, so that a run without a user shows how well its images fitted: to
// the log, to the report of a script that runs, and into the automatic
// convert's report.
#include <string>

struct alignment_fit;
struct resection_residuals;

namespace tarnis {

// "Alignment of MOVING onto REFERENCE: ..." from what align_images told;
// `aligned` false when it left the image as it was.
std::string alignment_line(const std::string &moving, const std::string &reference, bool aligned,
                           const alignment_fit &fit);
// "Resection of IMAGE: ..." from what ResectImage told.
std::string resection_line(const std::string &image, bool resected,
                           const resection_residuals &residuals);

// Sends the line to the log and the running script's report and keeps it
// for take_residual_lines.
void report_residual(const std::string &line);
// The lines kept since the last call, each ending in a line break; emptied.
std::string take_residual_lines();

} // namespace tarnis
