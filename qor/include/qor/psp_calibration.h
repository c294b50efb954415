#pragma once
// The pressure-sensitive paint's calibration model and the conversion of a
// ratio image into pressure, pressure ratio or pressure coefficient.

#include "kel/project_record.h"
#include "qor/export.h"
#include "qor/options.h"

#include <string>

namespace qor {
class image;
}

// A, B, C of p = A + B x + C x^2 at the temperature T.
QORLIB_API void psp_coefficients(double T, const qor::paintFeatures& paint, double& A, double& B,
                                 double& C);
// The factor f scaling ratios so that a ratio of 1 gives p at T; 1 when there
// is none (with a message, except for a missing temperature).
QORLIB_API double psp_ratio_factor(double T, const qor::paintFeatures& paint, double p);
// The result name of a field index ("" for an unknown one).
QORLIB_API std::string convert_field_name(int field_idx);
// Converts the ratio image in place and names its data store; always true.
QORLIB_API bool convert_ratio_to_pressure(qor::image& img, const qor::convert_options& options,
                                          const qor::paintFeatures& paint,
                                          const qor::flowFeatures& flow);
