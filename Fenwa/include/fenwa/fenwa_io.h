#pragma once

// The displacement field of an alignment written out: as a Tecplot ASCII point
// file (one zone of the node grid), as an extra zone appended to such a file,
// as CSV, or as two images of the u and v components. A failure to write
// raises qor::FileError "Error writing file" (source "fenwa_io").
#include "api/array_store.h"
#include "api/image.h"
#include "fenwa/fenwa_params.h"

#include <string>

namespace fenwa {

// The image form for a path of the extension ".imp" (any case), else the
// Tecplot file; the intensity flag adds the column of the mean intensity.
void write_displacement(const fenwa_result &r, const std::string &path, bool intensity);
// Title, variables and the zone. The previous file stays on any failure.
void write_displacement_text(const fenwa_result &r, const std::string &path, bool intensity);
// The zone only, after what the file holds.
void append_displacement_zone(const fenwa_result &r, const std::string &path, bool intensity);
// Every k-th row and column of a field of complex (u + i v) nodes, one line
// "x,y,u,v,l" each, x and y the node's column and row times the step.
void write_displacement_csv(const qor::arrayStore<qor::fftw_complex, 2> &field, int step, int k,
                            const std::string &path);

// The image form on the node grid: images as wide as the smallest multiple of
// 4 not below the node columns, every pixel background but those of valid
// nodes (from row and column 1) whose mean intensity exists, which hold the
// mean, u and v; and the paths of the u and v images, "_u." and "_v." before
// the extension.
struct displacement_images {
    qor::image intensity;
    qor::image u;
    qor::image v;
    std::string u_path;
    std::string v_path;
};
void build_displacement_images(const fenwa_result &r, const std::string &path,
                               displacement_images &out);

// The mean of the image's valid pixels in the step x step window of node
// (i, j) (odd steps: (step - 1) x (step - 1)); false when none counts.
bool node_mean_intensity(const qor::image *im, int i, int j, int step, double &mean);

} // namespace fenwa
