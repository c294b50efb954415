// The converted cards of a project as pictures, and their errors against a
// sample's truth. For FOLDER/STEM.kel: each STEM_<card>.imp becomes
// STEM_<card>.png (the image program's rainbow, background in its ROI colour,
// row 0 at the bottom as in its view, a colour bar with the limits at the
// right); the paths are printed. With --truth, each card is compared with
// make_sample's truth over the judged pixels and the grid STEM.dat node by
// node: the rms error and bias beside the card's noise floor, and one line on
// whether the conversion kept the bounds (exit 1 when not). --limit F judges by
// an rms under F times the range instead.
#include "pictra/image_palette.h"
#include "sample_truth.h"

#include "api/generic_error.h"
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"
#include "ui/dc.h"
#include "ui/types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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

// A share of the range as a percentage; "none" when nothing was compared.
std::string percent(double share) {
    if (!(share < 1e12))
        return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f%%", 100 * share);
    return text;
}

// One line per card, its pixels and its grid nodes; true when all kept the bounds.
bool print_comparison(const sample_truth::truth &t, const sample_truth::result &r,
                      const sample_truth::bounds &b) {
    using sample_truth::card_names;
    std::printf("against the truth (%ld judged pixels, %ld grid nodes on them), in %% of each "
                "card's range:\n",
                r.cards[0].count, r.nodes[0].count);
    std::printf("  %-9s %10s %9s %12s   %10s %9s %13s\n", "card", "rms error", "bias",
                "noise floor", "grid nodes", "bias", "off by 5%");
    std::string broken;
    for (int c = 0; c < 3; ++c) {
        const sample_truth::figures &f = r.cards[c], &n = r.nodes[c];
        std::printf("  %-9s %10s %9s %12s   %10s %9s %6ld of %ld\n", card_names[c],
                    percent(f.share(f.rms)).c_str(), percent(f.share(f.bias)).c_str(),
                    t.has_noise() ? percent(f.share(f.floor)).c_str() : "none",
                    percent(n.share(n.rms)).c_str(), percent(n.share(n.bias)).c_str(), n.off,
                    n.count);
        std::string why;
        if (broken.empty() && !sample_truth::within(f, b, why))
            broken = std::string(card_names[c]) + ": " + why;
        if (broken.empty() && !sample_truth::within(n, b, why))
            broken = std::string(card_names[c]) + " on the grid: " + why;
        if (broken.empty() && n.off > 0)
            broken = std::string(card_names[c]) + " on the grid: " + std::to_string(n.off) +
                     " nodes off by over 5% of the range";
    }
    char bound[96];
    if (t.has_noise())
        std::snprintf(bound, sizeof bound, "rms within %.2f times the noise floor", b.floor_factor);
    else
        std::snprintf(bound, sizeof bound, "rms under %s", percent(b.rms).c_str());
    if (broken.empty())
        std::printf("within the bounds: every card and its grid nodes %s, bias under %s, no "
                    "node off by 5%%\n",
                    bound, percent(b.bias).c_str());
    else
        std::printf("NOT within the bounds (%s, bias under %s, no node off by 5%%): %s\n", bound,
                    percent(b.bias).c_str(), broken.c_str());
    return broken.empty();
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
        for (const char *card : sample_truth::card_names) {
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

        sample_truth::truth t;
        sample_truth::result r;
        std::string why;
        if (!sample_truth::read_sample_truth(folder.string(), t, why)) {
            std::fprintf(stderr, "sample_results: %s\n", why.c_str());
            return 1;
        }
        const bool complete = sample_truth::compare_project(project, t, r, why);
        sample_truth::bounds b;
        if (limit > 0)
            b.rms = limit, b.bias = 1, b.floor_factor = 1e300;
        const bool kept = print_comparison(t, r, b);
        if (!complete)
            std::fprintf(stderr, "sample_results: %s\n", why.c_str());
        return complete && kept ? 0 : 1;
    } catch (const qor::GenericError &e) {
        std::fprintf(stderr, "sample_results: %s\n", e.what);
        return 1;
    }
}
