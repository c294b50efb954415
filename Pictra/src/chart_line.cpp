/*
 * Reads an image along a line between two pixels, for plotting or for a text file. Both routes let
 * walk_chart_line pick the pixels and fetch values through pixel_reader, so they agree on what is
 * background: the buffers get a substitute number there, the file a marker text.
 */
#include "pictra/chart_line.h"
#include "pictra/view_geometry.h"

#include "api/replacement_file.h"
#include "daxo/messages.h"

#include <cerrno>
#include <cstring>
#include <locale>
#include <sstream>

namespace {

// The value at a pixel, or false for background and pixels off the image.
struct pixel_reader {
    const qor::image& im;
    const float* data = im.data_const().data;
    const bool* bkgr = im.bkgr_store ? im.bkgr_store->data : nullptr;

    bool read(int c, int r, float& v) const {
        // Tested before indexing: on an image 10 wide, column 10 of row 0 would give index 10, the
        // first pixel of row 1.
        if (c < 0 || r < 0 || c >= im.nx || r >= im.ny)
            return false;
        const std::size_t at = std::size_t(r) * std::size_t(im.nx) + std::size_t(c);
        if (bkgr && bkgr[at])
            return false;
        v = data[at];
        return true;
    }
};

} // namespace

int sample_chart_line(const qor::image& im, ui::point a, ui::point b, double bg,
                      std::vector<double>& positions, std::vector<double>& values, bool& steep) {
    // From (2, 3) to (7, 5) this is max(5, 2) + 1 = 6. The buffers never shrink, so entries past
    // the returned count may be left from a longer line.
    const std::size_t n = std::size_t(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))) + 1;
    if (positions.size() < n)
        positions.resize(n);
    if (values.size() < n)
        values.resize(n);
    const pixel_reader pixels{im};
    double* p = positions.data();
    double* v = values.data();
    int count = 0;
    steep = walk_chart_line(a, b, [&](int c, int r, double position) {
        float value = 0.0f;
        p[count] = position;
        v[count] = pixels.read(c, r, value) ? double(value) : bg;
        ++count;
    });
    return count;
}

bool write_chart_file(const std::string& path, const qor::image& im, ui::point a, ui::point b,
                      const view_geometry& g) {
    std::ostringstream out;
    // Keeps the decimal point whatever the global locale is.
    out.imbue(std::locale::classic());
    out << "  X    Y    " << (im.data_store ? im.data_store->name : std::string()) << "\n";
    const pixel_reader pixels{im};
    walk_chart_line(a, b, [&](int c, int r, double) {
        out << c * g.x_scale + g.x_offset << " " << r * g.y_scale + g.y_offset;
        float value = 0.0f;
        if (pixels.read(c, r, value))
            out << " " << value << "\n";
        else
            out << " --- Bkgr --- \n";
    });
    if (!replace_file_contents(path, out.str())) {
        // Saved first, since building the message may change errno.
        const int why = errno;
        qor::message("Cannot write " + path + "\n" + std::strerror(why), false);
        return false;
    }
    return true;
}

// The first name in a process is chart0.dat; existing files are not looked for.
std::string next_chart_file_name() {
    static int counter = 0;
    return "chart" + std::to_string(counter++) + ".dat";
}
