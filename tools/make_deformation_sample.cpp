// Writes a synthetic deformation project into a folder: two cameras' camera
// files, wind-off and wind-on images with their marker files, the model's 3-D
// markers, the project file and truth_deformation.dat, the true displacement
// of every marker in the deformation data file's form.
//
// By default the images are flat and the marker files exact; --painted paints
// the markers as dark discs and puts the marker files up to 1 px off, so that
// the markers must be found.
#include "samples/deformation_scene.h"

#include "api/generic_error.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: make_deformation_sample FOLDER [--markers N] [--painted] "
                         "[--seed N]\n");
    return 2;
}

bool parse_count(const std::string &text, long lo, long hi, long &out) {
    char *end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == 0 && out >= lo && out <= hi;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argv[1][0] == '-')
        return usage();
    samples::deformation_scene_params p;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        long number = 0;
        if (a == "--painted") {
            p.painted = true;
        } else if (a == "--markers" && i + 1 < argc && parse_count(argv[i + 1], 12, 1000, number)) {
            p.markers = int(number);
            ++i;
        } else if (a == "--seed" && i + 1 < argc &&
                   parse_count(argv[i + 1], 0, 4294967295L, number)) {
            p.seed = unsigned(number);
            ++i;
        } else {
            return usage();
        }
    }
    try {
        const samples::deformation_scene s = samples::make_deformation_scene(argv[1], p);
        std::printf("%s: %zu markers, cameras %s and %s\n", s.project_file.c_str(),
                    s.positions.size(), s.cameras[0].c_str(), s.cameras[1].c_str());
        return 0;
    } catch (const qor::GenericError &e) {
        std::fprintf(stderr, "make_deformation_sample: %s\n", e.what);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_deformation_sample: %s\n", e.what());
    }
    return 1;
}
