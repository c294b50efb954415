#pragma once

// A converted project's cards and grid against its truth: make_sample's
// truth beside the project, or the truth/ folder of a test point made
// elsewhere. Figures are shares of the truth's range over the judged pixels
// (or nodes).
#include "algorithms/core/mask_arithmetic.h"

#include <string>
#include <vector>

namespace sample_truth {

// The three pressure cards, in their order everywhere below.
extern const char *const card_names[3];

struct truth {
    int width = 0, height = 0;
    float_store cards[3];
    // The per-pixel noise of each card; empty without noise.
    float_store noise[3];
    bool_store judged;
    // Per grid node, in the grid's node order: its truth, its pixel in the
    // wind-off image, and whether that pixel is judged.
    std::vector<double> nodes[3], node_x, node_y;
    std::vector<char> node_judged;
    bool has_noise() const { return noise[0].size[0] > 0; }
};

// make_sample's files: truth_<card>.imp (judged where not background),
// truth_<card>_noise.imp, truth_grid.dat. False with the reason.
bool read_sample_truth(const std::string &folder, truth &t, std::string &why);
// A test point's truth/ folder: <card>.f32.gz, scored.u8.gz, nodes.csv.
bool read_testpoint_truth(const std::string &folder, truth &t, std::string &why);

struct figures {
    long count = 0;
    // rms and mean of (value - truth), largest |value - truth|, the truth's
    // range and the noise floor (the rms of the per-pixel noise), all over the
    // judged points; `off` counts points off by over 5 % of the range.
    double rms = 0, bias = 0, largest = 0, range = 0, floor = 0;
    long off = 0;
    double share(double v) const { return range > 0 ? v / range : 1e300; }
};

// An image's values through the image format plug-ins; false when it cannot be read.
bool read_image_values(const std::string &path, float_store &values);

// A card against its truth; an empty result when the sizes differ.
figures compare_card(const float_store &values, const float_store &truth, const bool_store &judged,
                     const float_store *noise);
// Grid node values of card `card` against their truth over the judged nodes
// (the floor from the card's noise at the nodes); a node without a value
// (-1e10) counts with the error it carries.
figures compare_nodes(const double *values, std::size_t count, const truth &t, int card);

// The bounds a conversion is judged by: an rms error under `rms` of the range
// (with noise: within `floor_factor` times the noise floor) and a bias under
// `bias`.
struct bounds {
    double rms = 0.003, bias = 0.001, floor_factor = 1.05;
};
// True when the figures keep the bounds; otherwise `why` says what broke.
bool within(const figures &f, const bounds &b, std::string &why);

// The converted results of a project: its cards STEM_<card>.imp and its grid
// STEM.dat beside it, each compared. `why` names what is missing.
struct result {
    figures cards[3], nodes[3];
    bool has_cards = false, has_nodes = false;
};
bool compare_project(const std::string &project, const truth &t, result &r, std::string &why);

} // namespace sample_truth
