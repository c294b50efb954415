// The converted cards of a project as pictures, and their errors against a
// sample's truth. For FOLDER/STEM.kel: each STEM_<card>.imp becomes
// STEM_<card>.png (the image program's rainbow, background in its ROI colour,
// row 0 at the bottom as in its view, a colour bar with the limits at the
// right); the paths are printed. With
// --truth, Pressure and Cp are compared with truth_<card>.imp inside the
// painted region, and the grid STEM.dat node by node with truth_grid.dat;
// --limit F fails (exit 1) when an rms exceeds F times the truth's range.
#include "avrel/io_avrel.h"
#include "pictra/image_palette.h"

#include "api/field.h"
#include "api/field_master.h"
#include "api/generic_error.h"
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "ui/dc.h"
#include "ui/types.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char *const cards[] = {"Pressure", "P_Pstat", "Cp"};

struct error_figures {
    double rms = 0, largest = 0, range = 0;
    long count = 0;
    double share() const { return range > 0 ? rms / range : 1e300; }
};

// Accumulates (value - truth) over the chosen points.
struct error_sum {
    double lo = 1e300, hi = -1e300, sum = 0, largest = 0;
    long count = 0;
    void add(double value, double truth) {
        const double e = value - truth;
        lo = std::min(lo, truth), hi = std::max(hi, truth);
        sum += e * e;
        largest = std::max(largest, std::fabs(e));
        ++count;
    }
    error_figures figures() const {
        error_figures f;
        f.count = count;
        if (count) {
            f.rms = std::sqrt(sum / double(count));
            f.largest = largest, f.range = hi - lo;
        }
        return f;
    }
};

const qor::image *read_card(qor::imagesList &list, const std::string &path) {
    if (!fs::exists(path))
        return nullptr;
    return read_image(list, path, "", "", qor::qorRect{}, true);
}

void write_picture(const qor::image &im, const std::string &path) {
    const image_palette palette;
    const auto &d = im.data_const();
    const int nx = d.size[0], ny = d.size[1], bar = 24, labels = 96;
    auto outside = [&](int x, int y) { return im.has_bkgr() && im.bkgr_const()(x, y); };
    double lo = 1e300, hi = -1e300;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (!outside(x, y) && std::isfinite(d(x, y)))
                lo = std::min(lo, double(d(x, y))), hi = std::max(hi, double(d(x, y)));
    if (lo > hi)
        lo = hi = 0;
    const int colours = palette.paint_hi - palette.paint_lo + 1;
    auto colour = [&](int index) {
        const ui::rgb_quad &q = palette.colors[std::size_t(index)];
        return ui::rgb(q.red, q.green, q.blue);
    };
    // The image program's mapping: the paint indices spread over lo..hi, truncated.
    auto index_of = [&](double v) {
        const double range = std::max(hi - lo, 1e-5);
        const double i =
            palette.paint_lo + (v - lo) * (palette.paint_hi - palette.paint_lo) / range;
        return int(std::clamp(i, double(palette.paint_lo), double(palette.paint_hi)));
    };
    ui::image_dc dc(nx + 8 + bar + labels, std::max(ny, 64));
    dc.fill_solid_rect(ui::rect{0, 0, dc.width(), dc.height()}, ui::rgb(255, 255, 255));
    const ui::colorref background = colour(palette.roi_bkgr);
    // Row 0 at the bottom, as the image program's view shows it.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            dc.set_pixel(x, ny - 1 - y,
                         outside(x, y) || !std::isfinite(d(x, y)) ? background
                                                                  : colour(index_of(d(x, y))));
    // The bar: highest value at the top.
    const int top = 8, height = std::max(ny, 64) - 16;
    for (int r = 0; r < height; ++r) {
        const int index = palette.paint_hi - int(double(r) / height * colours);
        dc.fill_solid_rect(ui::rect{nx + 8, top + r, nx + 8 + bar, top + r + 1},
                           colour(std::max<int>(index, palette.paint_lo)));
    }
    dc.set_bk_mode(ui::TRANSPARENT);
    dc.set_text_color(ui::rgb(0, 0, 0));
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", hi);
    dc.text_out(nx + 12 + bar, top, text);
    std::snprintf(text, sizeof text, "%.6g", lo);
    dc.text_out(nx + 12 + bar, top + height - 14, text);
    if (!dc.write_png(path))
        throw qor::GenericError(__FILE__, __LINE__, "cannot write the picture");
}

bool read_grid(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &grid) {
    if (!fs::exists(path))
        return false;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    read_tecplot(path, grid, flow, features);
    return true;
}

const double *field_values(const qor::FieldMaster<qor::xyzVec<double>> &grid,
                           const std::string &name, std::size_t nodes) {
    // A field the reader makes for an ordered zone has a lower-case name.
    qor::Field<double, qor::xyzVec<double>> *f = nullptr;
    for (int k = 0; k < int(grid.fields.size()) && !f; ++k) {
        const std::string &n = grid.field_at(k)->name();
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
            }))
            f = dynamic_cast<qor::Field<double, qor::xyzVec<double>> *>(grid.field_at(k));
    }
    if (!f || !f->has_data(0) || std::size_t(f->blocks[0].size) < nodes)
        return nullptr;
    return f->blocks[0].data;
}

} // namespace

int main(int argc, char **argv) {
    std::string project;
    bool truth = false;
    double limit = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--truth")
            truth = true;
        else if (a == "--limit" && i + 1 < argc)
            limit = std::atof(argv[++i]);
        else
            project = a;
    }
    if (project.empty()) {
        std::fprintf(stderr, "usage: sample_results PROJECT.kel [--truth [--limit F]]\n");
        return 2;
    }
    const fs::path folder = fs::path(project).parent_path();
    const std::string stem = fs::path(project).stem().string();
    auto in_folder = [&](const std::string &name) { return (folder / name).string(); };
    try {
        qor::register_plugins("*.2dio", nullptr);
        qor::imagesList list(false);
        int found = 0;
        for (const char *card : cards) {
            const std::string imp = in_folder(stem + "_" + card + ".imp");
            const qor::image *im = read_card(list, imp);
            if (!im)
                continue;
            const std::string png = in_folder(stem + "_" + card + ".png");
            write_picture(*im, png);
            std::printf("%-8s %s\n         %s\n", card, imp.c_str(), png.c_str());
            ++found;
        }
        const std::string grid_path = in_folder(stem + ".dat");
        if (fs::exists(grid_path))
            std::printf("grid     %s\n", grid_path.c_str());
        if (!found) {
            std::fprintf(stderr, "sample_results: no converted cards beside %s\n", project.c_str());
            return 1;
        }
        if (!truth)
            return 0;

        bool within = true;
        std::string line;
        char text[200];
        for (const char *card : {"Pressure", "Cp"}) {
            qor::imagesList pair(false);
            const qor::image *value = read_card(pair, in_folder(stem + "_" + card + ".imp"));
            const qor::image *expected =
                read_card(pair, in_folder(std::string("truth_") + card + ".imp"));
            error_sum sum;
            if (value && expected && expected->has_bkgr() && value->size() == expected->size()) {
                const auto &v = value->data_const(), &t = expected->data_const();
                const auto &outside = expected->bkgr_const();
                for (int y = 0; y < t.size[1]; ++y)
                    for (int x = 0; x < t.size[0]; ++x)
                        if (!outside(x, y))
                            sum.add(v(x, y), t(x, y));
            }
            const error_figures f = sum.figures();
            within = within && f.count > 0 && (limit <= 0 || f.rms <= limit * f.range);
            std::snprintf(text, sizeof text, "%s%s rms %.4g (%.3f%% of range), largest %.4g",
                          line.empty() ? "" : "; ", card, f.rms, 100 * f.share(), f.largest);
            line += text;
        }
        qor::FieldMaster<qor::xyzVec<double>> result, expected;
        if (read_grid(grid_path, result) && read_grid(in_folder("truth_grid.dat"), expected)) {
            const std::size_t nodes =
                expected.blocks_number() ? std::size_t(expected.nodes_number(0)) : 0;
            const double *inner = field_values(expected, "Inner", nodes);
            for (const char *card : {"Pressure", "Cp"}) {
                const double *v = field_values(result, card, nodes);
                const double *t = field_values(expected, card, nodes);
                error_sum sum;
                for (std::size_t n = 0; v && t && inner && n < nodes; ++n)
                    if (inner[n] > 0.5)
                        sum.add(v[n], t[n]);
                const error_figures f = sum.figures();
                within = within && f.count > 0 && (limit <= 0 || f.rms <= limit * f.range);
                std::snprintf(text, sizeof text, "; grid %s rms %.4g (%.3f%%)", card, f.rms,
                              100 * f.share());
                line += text;
            }
        } else {
            line += "; no grid to compare";
            within = false;
        }
        std::printf("against the truth: %s\n", line.c_str());
        return within ? 0 : 1;
    } catch (const qor::GenericError &e) {
        std::fprintf(stderr, "sample_results: %s\n", e.what);
        return 1;
    }
}
