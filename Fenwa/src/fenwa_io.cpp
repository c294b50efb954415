// The displacement output files of an alignment.
#include "fenwa/fenwa_io.h"

#include "api/generic_error.h"
#include "api/number_writer.h"
#include "api/path_utils.h"
#include "api/replacement_file.h"
#include "api/string_utils.h"
#include "daxo/image_io.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>

namespace fenwa {

namespace {

constexpr const char *source = "fenwa_io";
constexpr const char *write_error = "Error writing file";
constexpr int text_line = 102;
constexpr int append_line = 44;

// NaN and infinity would make the file unreadable: they are written as 0.
double readable(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// "x y u v l" with the separator; l the single-precision length.
void put_node(number_writer &out, int x, int y, float u, float v, std::string_view sep) {
    out.integer(x);
    out.text(sep);
    out.integer(y);
    out.text(sep);
    out.real(readable(u));
    out.text(sep);
    out.real(readable(v));
    out.text(sep);
    // The length is taken from the unreplaced u and v, so a NaN in either writes a length of 0
    // beside the other component's real value. With u 3 and v 4 it is 5.
    out.real(readable(std::sqrt(u * u + v * v)));
}

// Callers fetch the field before they open a file, so a result without one raises its error while
// the file on disk is still untouched. The line number tells the text and append paths apart in
// that error.
const masked_vector_map &field_of(const fenwa_result &r, int line) {
    if (!r.field)
        qor::raise<qor::StateError>(source, line);
    return *r.field;
}

// The zone header, then one line per node from row and column 1, columns
// fastest: x y u v l, then the mean intensity and the flag, or the flag.
void write_displacement_zone(number_writer &out, const fenwa_result &r, const masked_vector_map &f,
                             bool intensity) {
    const int nx = f.nx(), ny = f.ny(), s = r.step;
    out.text("ZONE T=\"");
    out.text(r.description);
    out.text("\" I=");
    // Row and column 0 are left out, so the counts are one less than the grid: 65 by 33 nodes give
    // I=64, J=32 and 2048 lines. The max keeps an empty grid from announcing -1.
    out.integer(std::max(nx - 1, 0));
    out.text(",J=");
    out.integer(std::max(ny - 1, 0));
    out.text(",K=1,F=POINT\n");
    // The number of types must match the columns written below and the VARIABLES line in
    // write_headers: seven with intensity, six without.
    out.text(intensity ? "DT=(DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE)\n"
                       : "DT=(DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE DOUBLE)\n");
    for (int j = 1; j < ny; ++j) {
        const qor::idx<2, float> *values = f.values.row(j);
        const bool *invalid = f.background.row(j);
        for (int i = 1; i < nx; ++i) {
            put_node(out, i * s, j * s, values[i][0], values[i][1], " ");
            double mean = 0.0;
            // The flag is 1 for a valid node. With intensity, a valid node whose window has no
            // usable pixel is also flagged 0, so the two forms can differ in their flags.
            if (!intensity) {
                out.text(invalid[i] ? " 0\n" : " 1\n");
            } else if (!invalid[i] && node_mean_intensity(r.image, i, j, s, mean)) {
                out.text(" ");
                out.real(readable(mean));
                out.text(" 1\n");
            } else {
                out.text(" 0.0 0\n");
            }
        }
    }
}

void write_headers(number_writer &out, bool intensity) {
    out.text("TITLE=\"Displacement Map\"\n");
    out.text(intensity ? "VARIABLES =\"x\" \"y\" \"u\" \"v\" \"l\" \"i\" \"g\"\n"
                       : "VARIABLES =\"x\" \"y\" \"u\" \"v\" \"l\" \"g\"\n");
}

// The text through a replacement file: a failure leaves the previous file.
void replace_with(const std::string &path, int line,
                  const std::function<void(number_writer &)> &write) {
    replacement_file file(path);
    if (!file.ok())
        qor::raise<qor::FileError>(source, line, write_error);
    number_writer out(file, 6, std::ios::fixed);
    write(out);
    // finish() comes first and short-circuits, so text that was not completely written is never
    // committed over the previous file.
    if (!out.finish() || !file.commit())
        qor::raise<qor::FileError>(source, line, write_error);
}

bool is_image_path(const std::string &path) {
    // The lower-casing lets "IMP" select the image form as well.
    return to_lower(file_ext(path)) == "imp";
}

// A node-grid image: every value 0, every pixel background and in the ROI.
void blank_node_image(qor::image &im, int nx, int ny, const char *name) {
    im.create({nx, ny}, true, true, true, im.info.type);
    im.fill_data(0.0f);
    // Everything starts as background; build_displacement_images clears the flag only at nodes it
    // fills.
    im.fill_background(true);
    im.fill_roi(true);
    im.data().name = name;
}

} // namespace

// Averages the non-background pixels of a window around the node, cut at the image borders. The
// upper bounds are exclusive: with step 16, node (3, 2) covers x 40 to 55 and y 24 to 39, so
// neighbouring windows do not overlap for an even step. On false, mean keeps its former value.
bool node_mean_intensity(const qor::image *im, int i, int j, int step, double &mean) {
    if (!im || !im->data_store)
        return false;
    const qor::arrayStore<float, 2> &d = *im->data_store;
    const qor::arrayStore<bool, 2> *bkgr = im->bkgr_store;
    const int h = step / 2;
    const int x0 = std::max(i * step - h, 0), x1 = std::min(i * step + h, d.size[0]);
    const int y0 = std::max(j * step - h, 0), y1 = std::min(j * step + h, d.size[1]);
    double sum = 0.0;
    long count = 0;
    for (int y = y0; y < y1; ++y) {
        const float *row = d.row(y);
        const bool *background = bkgr && y < bkgr->size[1] ? bkgr->row(y) : nullptr;
        // The mask may be smaller than the data; pixels beyond it count as valid. Without a mask
        // row, bx equals x0, so the test in the loop fails before it would index the null pointer.
        const int bx = background ? std::min(x1, bkgr->size[0]) : x0;
        for (int x = x0; x < x1; ++x) {
            if (x < bx && background[x])
                continue;
            sum += row[x];
            ++count;
        }
    }
    if (count == 0)
        return false;
    mean = sum / double(count);
    return true;
}

void write_displacement(const fenwa_result &r, const std::string &path, bool intensity) {
    // The image form ignores the intensity flag and writes two files: "d.imp" leads to "d_u.imp"
    // and "d_v.imp".
    if (!is_image_path(path)) {
        write_displacement_text(r, path, intensity);
        return;
    }
    displacement_images images;
    build_displacement_images(r, path, images);
    write_image(images.u, images.u_path, "", true);
    write_image(images.v, images.v_path, "", true);
}

void write_displacement_text(const fenwa_result &r, const std::string &path, bool intensity) {
    const masked_vector_map &f = field_of(r, text_line);
    replace_with(path, text_line, [&](number_writer &out) {
        write_headers(out, intensity);
        write_displacement_zone(out, r, f, intensity);
    });
}

// Adds one zone and no TITLE or VARIABLES lines, so the file should already have them from
// write_displacement_text with the same intensity setting. Unlike that function it writes straight
// into the file, and a failure can leave part of a zone behind.
void append_displacement_zone(const fenwa_result &r, const std::string &path, bool intensity) {
    const masked_vector_map &f = field_of(r, append_line);
    std::FILE *file = std::fopen(path.c_str(), "a");
    if (!file)
        qor::raise<qor::FileError>(source, append_line, write_error);
    number_writer out(
        [file](std::string_view piece) {
            return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
        },
        6, std::ios::fixed);
    write_displacement_zone(out, r, f, intensity);
    const bool written = out.finish();
    // fclose stands first in the condition so that the file is closed even after a failed write.
    // Its own result counts too, because buffered text may fail only when it is flushed here.
    if (std::fclose(file) != 0 || !written)
        qor::raise<qor::FileError>(source, append_line, write_error);
}

void write_displacement_csv(const qor::arrayStore<qor::fftw_complex, 2> &field, int step, int k,
                            const std::string &path) {
    // Only each k-th node in both directions is written, and a k below 1 means every node. With
    // step 8 and k 2, the x values run 0, 16, 32. Unlike the zones, this starts at node 0 and
    // knows no invalid flag.
    const int every = std::max(k, 1);
    replace_with(path, text_line, [&](number_writer &out) {
        out.text("x,y,u,v,l\n");
        for (int j = 0; j < field.size[1]; j += every) {
            const qor::fftw_complex *row = field.row(j);
            for (int i = 0; i < field.size[0]; i += every) {
                put_node(out, i * step, j * step, row[i].re, row[i].im, ",");
                out.text("\n");
            }
        }
    });
}

void build_displacement_images(const fenwa_result &r, const std::string &path,
                               displacement_images &out) {
    const masked_vector_map &f = field_of(r, text_line);
    // The width is rounded up to a multiple of 4, so 65 nodes make 68 columns and 64 stay 64. The
    // added columns stay background.
    const int nx = f.nx(), ny = f.ny(), width = (nx + 3) / 4 * 4;
    blank_node_image(out.intensity, width, ny, "intensity");
    blank_node_image(out.u, width, ny, "u");
    blank_node_image(out.v, width, ny, "v");
    for (int j = 1; j < ny; ++j)
        for (int i = 1; i < nx; ++i) {
            double mean = 0.0;
            // A node needs both a valid displacement and a measurable intensity. Otherwise it
            // stays 0 and background in all three images, as row and column 0 do, which keeps
            // their masks identical.
            if (f.background(i, j) || !node_mean_intensity(r.image, i, j, r.step, mean))
                continue;
            const qor::idx<2, float> &d = f.values(i, j);
            const std::pair<qor::image *, float> parts[] = {
                {&out.intensity, float(mean)}, {&out.u, d[0]}, {&out.v, d[1]}};
            for (const auto &[im, value] : parts) {
                im->data()(i, j) = value;
                im->bkgr()(i, j) = false;
            }
        }
    const std::string stem = strip_ext(path), ext = file_ext(path);
    out.u_path = stem + "_u." + ext;
    out.v_path = stem + "_v." + ext;
}

} // namespace fenwa
