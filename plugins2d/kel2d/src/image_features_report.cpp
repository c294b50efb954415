#include "kel2d/image_features_report.h"

#include "api/number_text.h"
#include "daxo/messages.h"

#include <string>

namespace kel2d {

namespace {

std::string number(double v) {
    return to_string<double>(v, 5);
}

std::string at(int x, int y) {
    return " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// local_range moves its centre only for a range above 0, so with every range 0
// it answers (0, 0), which need not be a centre at all. Every counted centre
// then holds the largest range: the first one in row order, or none.
void first_counted_centre(const qor::image &im, int &x, int &y) {
    const auto &background = im.bkgr_const();
    const auto &roi = im.roi_mask();
    for (int j = 1; j < im.ny - 1; ++j)
        for (int i = 1; i < im.nx - 1; ++i)
            if (!background(i, j) && roi(i, j)) {
                x = i;
                y = j;
                return;
            }
    x = y = -1;
}

} // namespace

void image_features_report(const qor::image &im) {
    std::string text = "Active Region of " + im.data_const().name + " Field\n\n";

    // With no active pixel the statistics leave the positions alone.
    double min = 0, max = 0;
    int min_x = -1, min_y = -1, max_x = -1, max_y = -1;
    im.min_max_at(min, min_x, min_y, max, max_x, max_y);
    text += "Minimun = " + number(min) + at(min_x, min_y) + "\n";
    text += "Maximum = " + number(max) + at(max_x, max_y) + "\n";
    text += "Mean = " + number(im.mean_value()) + "\n";
    text += "Std Deviation = " + number(im.std_deviation()) + "\n\n";

    int x = -1, y = -1;
    double largest = 0, mean = 0;
    im.local_range(3, 3, x, y, largest, mean);
    if (largest == 0)
        first_counted_centre(im, x, y);
    text += "Data Span for (3x3) template\n";
    text += "Maximim = " + number(largest) + at(x, y) + "\n";
    text += "Mean = " + number(mean) + "\n\n";

    // The mass centre of every marker, active or not.
    const int n = im.markers.size();
    if (n > 0) {
        double sum_x = 0, sum_y = 0;
        for (const auto &m : im.markers.markers) {
            sum_x += m.x;
            sum_y += m.y;
        }
        text += "Markers Number = " + std::to_string(n) + "\n";
        text += "Mass Center = (" + number(sum_x / n) + ", " + number(sum_y / n) + ")";
    }
    qor::message(text, false);
}

} // namespace kel2d
