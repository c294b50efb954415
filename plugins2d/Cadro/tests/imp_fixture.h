/*
 * Builds the inputs for the IMP tests and undoes the format's packing for comparison. Header text
 * is put together from small string pieces, while array bytes go through zlib directly and not
 * through the code under test. The helpers share no state, so they can be combined freely.
 */
#pragma once

// Fixtures for the IMP tests: headers written by hand, arrays written with
// zlib, and small images made in code.
#include "api/image.h"
#include "varnok_test/temp_folder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <vector>
#include <zlib.h>

namespace imp_fixture {

// A header around the given elements.
inline std::string header(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<ObjectImage>\n" + body + "</ObjectImage>\n";
}

// Both arguments go into the XML unescaped, so they must not hold quotes or markup characters.
inline std::string field(const std::string& id, const std::string& href) {
    return "<Field id=\"" + id + "\"><Type>float</Type><Array xml:link=\"simple\" href=\"" + href +
           "\"/></Field>\n";
}

// ISize is the width and JSize the height.
inline std::string sizes(int width, int height) {
    return "<ISize>" + std::to_string(width) + "</ISize><JSize>" + std::to_string(height) +
           "</JSize>\n";
}

// Bytes of n floats k * step.
inline std::string float_bytes(int n, float step = 1.0f) {
    // Sized in bytes, four for each float, and filled in the machine's own byte order. Five values
    // with step 1 give 20 bytes.
    std::string out(std::size_t(n) * 4, '\0');
    for (int k = 0; k < n; ++k) {
        float v = float(k) * step;
        std::memcpy(&out[std::size_t(k) * 4], &v, 4);
    }
    return out;
}

inline void write_gz(const std::string& path, const std::string& bytes) {
    gzFile f = gzopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper alone; the calling test runs on.
    ASSERT_NE(f, nullptr);
    // gzwrite returns 0 both for an error and for no bytes, so empty input skips it and leaves a
    // gzip file with no content.
    if (!bytes.empty()) {
        ASSERT_EQ(gzwrite(f, bytes.data(), unsigned(bytes.size())), int(bytes.size()));
    }
    // Closing writes out what zlib still buffers, so a late write error shows up here.
    ASSERT_EQ(gzclose(f), Z_OK);
}

// A file that can't be opened gives "", the same as an empty one. A broken stream ends the loop
// with a negative count, and the bytes inflated until then are returned.
inline std::string read_gz(const std::string& path) {
    std::string out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buffer[65536];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0)
        out.append(buffer, std::size_t(n));
    gzclose(f);
    return out;
}

// An image of value x + 1000 * y (plus the offset), its data store named.
inline std::unique_ptr<qor::image> make_image(int nx, int ny, const std::string& function,
                                              float offset = 0.0f) {
    auto im = std::make_unique<qor::image>(nx, ny);
    im->clear_values();
    im->data().name = function;
    // Each pixel tells its own place: (7, 3) holds 3007, so swapped axes or a shifted row show up
    // at once.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            im->data()(x, y) = float(x) + 1000.0f * float(y) + offset;
    return im;
}

// Replaces the changing time stamp comment so that two headers written at different moments can be
// compared.
inline std::string without_date(const std::string& text) {
    return std::regex_replace(text, std::regex("<!--\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d-->"),
                              "<!--date-->");
}

// A newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b".
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

} // namespace imp_fixture
