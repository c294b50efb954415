// The unregistered operations' enable tests and image routines.
#include "tarnis/operations/unregistered_operations.h"

#include "tarnis/pipeline/project_grid.h"

#include "api/string_utils.h"
#include "daxo/record_predicates.h"
#include "kel/kel_globals.h"

#include <cstdint>
#include <limits>

bool project_is_open(const qor::imagesList &) {
    return !empty_kel();
}

bool project_image_is_present(const qor::imagesList &list) {
    return !empty_kel() && image_is_present(list);
}

bool project_resection_ready(const qor::imagesList &list) {
    return project_image_is_present(list) && !resection_data_absent();
}

namespace {

// The extreme value of the pixels outside the background; start when none.
template <class Better>
double extreme_outside_background(const qor::image &im, double start, Better better) {
    const auto &data = im.data_const();
    const auto &bkgr = im.bkgr_const();
    double result = start;
    for (std::uint64_t k = 0; k < data.count; ++k)
        if (!bkgr.data[k] && better(double(data.data[k]), result))
            result = data.data[k];
    return result;
}

} // namespace

double image_min_outside_background(const qor::image &im) {
    return extreme_outside_background(im, std::numeric_limits<double>::max(),
                                      [](double v, double r) { return v < r; });
}

double image_max_outside_background(const qor::image &im) {
    return extreme_outside_background(im, std::numeric_limits<double>::lowest(),
                                      [](double v, double r) { return v > r; });
}

bool threshold_to_background(qor::image &im, double threshold) {
    auto &data = im.data();
    auto &bkgr = im.bkgr();
    for (std::uint64_t k = 0; k < data.count; ++k)
        if (double(data.data[k]) < threshold) {
            data.data[k] = 0;
            bkgr.data[k] = true;
        }
    return true;
}

qor::image *find_image_ignoring_case(qor::imagesList &list, const std::string &name) {
    const std::string wanted = to_lower(name);
    for (int k = 0; k < list.count(); ++k)
        if (qor::image *im = list.at(k); im && to_lower(im->name) == wanted)
            return im;
    return nullptr;
}
