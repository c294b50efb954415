/*
 * Reads the truth of a test point and measures a converted project against it. Two readers, one
 * for make_sample's images and grid and one for a folder of gzipped arrays with a node table, fill
 * the same truth structure, so the comparison does not depend on where it came from. Cards are
 * compared pixel by pixel and grids node by node, only where the truth is judged; both go through
 * error_sum, and within holds the resulting figures against the bounds. A reader must succeed
 * before anything is compared. Failures come back as false with the reason in why.
 */
#include "sample_truth.h"

#include "avrel/io_avrel.h"

#include "api/field.h"
#include "api/field_master.h"
#include "api/generic_error.h"
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/format_managers.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sample_truth {

// This order is the index of cards, noise and nodes throughout, and the names are also parts of
// file names and the grid's field names. A change here has to be matched in make_sample.
const char *const card_names[3] = {"Pressure", "P_Pstat", "Cp"};

namespace {

namespace fs = std::filesystem;
using grid_t = qor::FieldMaster<qor::xyzVec<double>>;

// Registers the plugins only when nothing can read .imp yet, so a program that has registered them
// itself does not get them twice.
void load_image_formats() {
    if (!qor::get_2dio()->format_for("x.imp", qor::Plug2DIO::use::read))
        qor::register_plugins("*.2dio", nullptr);
}

// The image's values, and its judged pixels (those not in its background).
bool read_values(const std::string &path, float_store &values, bool_store *judged) {
    // A missing file is an ordinary answer, not an error: noise images are optional and a project
    // may lack a card.
    if (!fs::exists(path))
        return false;
    load_image_formats();
    qor::imagesList list(false);
    const qor::image *im = read_image(list, path, "", "", qor::qorRect{}, true);
    if (!im)
        return false;
    values = im->data_const();
    if (judged) {
        const int nx = values.size[0], ny = values.size[1];
        *judged = bool_store(nx, ny);
        // An image without a background counts as judged everywhere.
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                (*judged)(x, y) = !(im->has_bkgr() && im->bkgr_const()(x, y));
    }
    return true;
}

// The lengths are compared first because std::equal walks b for as long as a lasts. The casts keep
// tolower defined for characters that are negative as plain char.
bool same_name(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               return std::tolower((unsigned char)p) == std::tolower((unsigned char)q);
           });
}

// The first block's values of the field called `name` (a Tecplot zone's
// fields may come back lower-cased); null when absent or short.
const double *field_values(const grid_t &grid, const std::string &name, std::size_t nodes) {
    for (int k = 0; k < int(grid.fields.size()); ++k)
        if (same_name(grid.field_at(k)->name(), name)) {
            // A field of another type, without data or with fewer than `nodes` values is passed
            // over and the search goes on. The pointer leads into the grid, so callers must use or
            // copy the values while the grid lives.
            auto *f = dynamic_cast<qor::Field<double, qor::xyzVec<double>> *>(grid.field_at(k));
            if (f && f->has_data(0) && std::size_t(f->blocks[0].size) >= nodes)
                return f->blocks[0].data;
        }
    return nullptr;
}

// Turns the reader's GenericError into false, so callers can report the path themselves. The
// demand for at least one block lets them ask for block 0 afterwards; the flow and features are
// read only because read_tecplot needs somewhere to put them.
bool read_grid(const std::string &path, grid_t &grid) {
    if (!fs::exists(path))
        return false;
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    try {
        read_tecplot(path, grid, flow, features);
    } catch (const qor::GenericError &) {
        return false;
    }
    return grid.blocks_number() > 0;
}

// A gzip file of exactly `bytes` bytes.
bool read_gzip(const std::string &path, void *out, std::size_t bytes) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::size_t done = 0;
    // gzread may return less than asked and reports its count as an int, so the file is taken in
    // pieces of at most 2^30 bytes until it is complete or a read gives nothing.
    while (done < bytes) {
        const int n = gzread(f, static_cast<char *>(out) + done,
                             unsigned(std::min<std::size_t>(bytes - done, 1u << 30)));
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    char extra;
    // One more byte is asked for: 0 means the file ended where expected, 1 that it is longer, and
    // a negative result is an error. read_testpoint_truth relies on this to tell image sizes
    // apart.
    const bool ended = gzread(f, &extra, 1) == 0;
    gzclose(f);
    return done == bytes && ended;
}

// Needs the size, the mask and the node pixels, so the readers call it last. A node marked here
// has its nearest pixel inside the image, which compare_nodes relies on when it looks up the
// noise.
void judge_nodes(truth &t) {
    t.node_judged.assign(t.node_x.size(), 0);
    for (std::size_t n = 0; n < t.node_x.size(); ++n) {
        const long x = std::lround(t.node_x[n]), y = std::lround(t.node_y[n]);
        t.node_judged[n] = x >= 0 && y >= 0 && x < t.width && y < t.height && t.judged(x, y);
    }
}

// Sums of (value - truth) over chosen points.
struct error_sum {
    // lo and hi start the wrong way round so that the first point sets both. They follow the truth
    // and not the converted value, so a wild result cannot widen the range it is judged by.
    double lo = 1e300, hi = -1e300, sum = 0, squares = 0, largest = 0, noise = 0;
    long count = 0;
    std::vector<double> errors;
    void add(double value, double truth, double sigma) {
        const double e = value - truth;
        lo = std::min(lo, truth), hi = std::max(hi, truth);
        sum += e, squares += e * e, noise += sigma * sigma;
        largest = std::max(largest, std::fabs(e));
        // Kept one by one because the 5% test needs the range, which is known only after the last
        // point.
        errors.push_back(e);
        ++count;
    }
    figures result() const {
        figures f;
        f.count = count;
        // With no points the default figures go back, before the divisions by count; within then
        // reports that there was nothing to judge.
        if (!count)
            return f;
        f.rms = std::sqrt(squares / double(count));
        f.bias = sum / double(count);
        f.largest = largest;
        f.range = hi - lo;
        // The root mean square of the noise: points with 3 and 4 give sqrt(25 / 2), about 3.54.
        f.floor = std::sqrt(noise / double(count));
        // With a range of 200 an error counts as off above 10, in either direction; exactly 10
        // does not.
        for (double e : errors)
            f.off += std::fabs(e) > 0.05 * f.range;
        return f;
    }
};

} // namespace

bool read_image_values(const std::string &path, float_store &values) {
    return read_values(path, values, nullptr);
}

bool read_sample_truth(const std::string &folder, truth &t, std::string &why) {
    t = truth();
    for (int c = 0; c < 3; ++c) {
        const std::string path = folder + "/truth_" + card_names[c] + ".imp";
        // The mask is taken from the first card alone, since make_sample writes the same one into
        // all three.
        if (!read_values(path, t.cards[c], c == 0 ? &t.judged : nullptr)) {
            why = "cannot read " + path;
            return false;
        }
        // The result is ignored on purpose: a sample made without camera noise has no such file.
        read_values(folder + "/truth_" + card_names[c] + "_noise.imp", t.noise[c], nullptr);
    }
    t.width = t.cards[0].size[0], t.height = t.cards[0].size[1];
    grid_t grid;
    const std::string grid_path = folder + "/truth_grid.dat";
    if (!read_grid(grid_path, grid)) {
        why = "cannot read " + grid_path;
        return false;
    }
    const std::size_t n = std::size_t(grid.nodes_number(0));
    const double *column = field_values(grid, "Column", n), *row = field_values(grid, "Row", n);
    if (!column || !row) {
        why = grid_path + " has no node pixels";
        return false;
    }
    t.node_x.assign(column, column + n);
    t.node_y.assign(row, row + n);
    for (int c = 0; c < 3; ++c) {
        const double *v = field_values(grid, card_names[c], n);
        if (!v) {
            why = grid_path + " has no " + card_names[c];
            return false;
        }
        t.nodes[c].assign(v, v + n);
    }
    judge_nodes(t);
    return true;
}

bool read_testpoint_truth(const std::string &folder, truth &t, std::string &why) {
    t = truth();
    const char *files[3] = {"P.f32.gz", "P_Pstat.f32.gz", "Cp.f32.gz"};
    // The test point's images are square; the size comes from the judged mask.
    const std::string scored = folder + "/scored.u8.gz";
    std::vector<unsigned char> mask;
    // read_gzip accepts only the exact length, so a 512 x 512 mask fails as too short for 1024 and
    // 2048 and is then taken at 512. A square of another size matches none and is reported as
    // unreadable.
    for (int side : {1024, 2048, 512, 256}) {
        mask.resize(std::size_t(side) * side);
        if (read_gzip(scored, mask.data(), mask.size())) {
            t.width = t.height = side;
            break;
        }
    }
    if (!t.width) {
        why = "cannot read " + scored;
        return false;
    }
    t.judged = bool_store(t.width, t.height);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            t.judged(x, y) = mask[std::size_t(y) * t.width + x] != 0;
    for (int c = 0; c < 3; ++c) {
        t.cards[c] = float_store(t.width, t.height);
        std::vector<float> values(std::size_t(t.width) * t.height);
        if (!read_gzip(folder + "/" + files[c], values.data(), values.size() * sizeof(float))) {
            why = "cannot read " + folder + "/" + files[c];
            return false;
        }
        // The file holds bare floats row after row, taken in the machine's own byte order; each
        // row is copied to where the store keeps it.
        for (int y = 0; y < t.height; ++y)
            std::memcpy(t.cards[c].row(y), values.data() + std::size_t(y) * t.width,
                        sizeof(float) * std::size_t(t.width));
    }
    std::ifstream nodes(folder + "/nodes.csv");
    std::string line;
    // Skips the heading line; a missing or empty file fails here.
    if (!std::getline(nodes, line)) {
        why = "cannot read " + folder + "/nodes.csv";
        return false;
    }
    // i,j,u,v,P,P_Pstat,Cp; the node's index is its line's.
    while (std::getline(nodes, line)) {
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream in(line);
        double i, j, u, v, card[3];
        // All seven numbers must be there, so a blank line or an empty column fails the whole
        // reading. i and j are read only to get past them.
        if (!(in >> i >> j >> u >> v >> card[0] >> card[1] >> card[2])) {
            why = "cannot read the line \"" + line + "\" of " + folder + "/nodes.csv";
            return false;
        }
        t.node_x.push_back(u);
        t.node_y.push_back(v);
        for (int c = 0; c < 3; ++c)
            t.nodes[c].push_back(card[c]);
    }
    judge_nodes(t);
    return true;
}

figures compare_card(const float_store &values, const float_store &truth, const bool_store &judged,
                     const float_store *noise) {
    error_sum sum;
    // Noise of another width is left out, which gives a floor of 0 and so the plain rms bound in
    // within.
    const bool with_noise = noise && noise->size[0] == truth.size[0];
    // Sizes that differ give figures with a count of 0 instead of a comparison of pixels that do
    // not correspond.
    if (values.size[0] != truth.size[0] || values.size[1] != truth.size[1])
        return {};
    for (int y = 0; y < truth.size[1]; ++y)
        for (int x = 0; x < truth.size[0]; ++x)
            if (judged(x, y))
                sum.add(values(x, y), truth(x, y), with_noise ? (*noise)(x, y) : 0.0);
    return sum.result();
}

figures compare_nodes(const double *values, std::size_t count, const truth &t, int card) {
    error_sum sum;
    const float_store &noise = t.noise[card];
    // Nodes are matched by index alone, so the converted grid must keep the truth's node order.
    // Surplus nodes on either side are not compared.
    for (std::size_t n = 0; n < std::min(count, t.node_judged.size()); ++n)
        if (t.node_judged[n]) {
            const double sigma =
                t.has_noise() ? noise(int(std::lround(t.node_x[n])), int(std::lround(t.node_y[n])))
                              : 0.0;
            sum.add(values[n], t.nodes[card][n], sigma);
        }
    return sum.result();
}

// With a noise floor the rms may reach floor_factor times that floor, without one b.rms times the
// range: a floor of 0.02 and a factor of 1.5 allow 0.03, while a bound of 0.01 on a range of 200
// allows 2. The bias is held to a share of the range in both cases. why is written only on failure
// and names the first bound broken.
bool within(const figures &f, const bounds &b, std::string &why) {
    char text[160];
    if (f.count == 0) {
        why = "nothing to judge";
        return false;
    }
    const bool noisy = f.floor > 0;
    const double limit = noisy ? b.floor_factor * f.floor : b.rms * f.range;
    if (f.rms > limit) {
        std::snprintf(text, sizeof text, "rms error %.3f%% of the range, over %.3f%%",
                      100 * f.share(f.rms), 100 * f.share(limit));
        why = text;
        return false;
    }
    if (std::fabs(f.bias) > b.bias * f.range) {
        std::snprintf(text, sizeof text, "bias %+.3f%% of the range, over %.3f%%",
                      100 * f.share(f.bias), 100 * b.bias);
        why = text;
        return false;
    }
    return true;
}

// True means that all three cards and all three grid fields could be compared, not that they are
// accurate; within decides that. Gaps are added to why, joined by "; ", so one run names several;
// why is not cleared, so it should come in empty.
bool compare_project(const std::string &project, const truth &t, result &r, std::string &why) {
    r = result();
    const fs::path folder = fs::path(project).parent_path();
    const std::string stem = fs::path(project).stem().string();
    int cards = 0;
    for (int c = 0; c < 3; ++c) {
        float_store values;
        const std::string path = (folder / (stem + "_" + card_names[c] + ".imp")).string();
        if (!read_values(path, values, nullptr)) {
            why += (why.empty() ? "" : "; ") + ("no " + path);
            continue;
        }
        r.cards[c] =
            compare_card(values, t.cards[c], t.judged, t.has_noise() ? &t.noise[c] : nullptr);
        // A card counts only if at least one judged pixel was compared, so an image of the wrong
        // size leaves has_cards false.
        cards += r.cards[c].count > 0;
    }
    r.has_cards = cards == 3;
    grid_t grid;
    const std::string grid_path = (folder / (stem + ".dat")).string();
    if (!read_grid(grid_path, grid)) {
        why += (why.empty() ? "" : "; ") + ("no grid " + grid_path);
        // The card figures already in r stay usable for the caller even though the grid could not
        // be read.
        return false;
    }
    const std::size_t n = std::size_t(grid.nodes_number(0));
    int fields = 0;
    for (int c = 0; c < 3; ++c) {
        if (const double *v = field_values(grid, card_names[c], n)) {
            r.nodes[c] = compare_nodes(v, n, t, c);
            fields += r.nodes[c].count > 0;
        } else {
            why += (why.empty() ? "" : "; ") + (grid_path + " has no " + card_names[c]);
        }
    }
    r.has_nodes = fields == 3;
    return r.has_cards && r.has_nodes;
}

} // namespace sample_truth
