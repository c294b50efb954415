#pragma once

// Grid and solution files made byte by byte for the tests (and the fuzz
// seeds): formatted text, or big-endian records of single or double precision.
#include "ostra/avus_grid.h"

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace ostra_test {

struct grid {
    int ndim = 3;
    std::vector<qor::xyzVec<float>> nodes; // node 1 first
    std::vector<avus_face> faces;
};

inline void put(std::string &out, std::uint64_t v, int size, bool big) {
    for (int i = 0; i < size; ++i) {
        const int shift = big ? 8 * (size - 1 - i) : 8 * i;
        out += char((v >> shift) & 0xff);
    }
}

// Big-endian (or little-endian) records, each framed by its length.
class records {
  public:
    explicit records(bool big = true) : big_(big) {}
    records &int32(std::int32_t v) {
        put(record_, std::uint32_t(v), 4, big_);
        return *this;
    }
    records &real(double v, int size) {
        if (size == 8)
            put(record_, std::bit_cast<std::uint64_t>(v), 8, big_);
        else
            put(record_, std::bit_cast<std::uint32_t>(float(v)), 4, big_);
        return *this;
    }
    records &text(const std::string &t) {
        record_ += t;
        return *this;
    }
    records &end() {
        put(bytes_, record_.size(), 4, big_);
        bytes_ += record_;
        put(bytes_, record_.size(), 4, big_);
        record_.clear();
        return *this;
    }
    const std::string &bytes() const { return bytes_; }

  private:
    bool big_;
    std::string record_, bytes_;
};

inline std::string unformatted_grid(const grid &g, int precision, bool big = true) {
    records r(big);
    r.int32(g.ndim).int32(1).int32(2).end();
    r.int32(int(g.nodes.size())).int32(int(g.faces.size())).int32(7).int32(4).int32(6).end();
    for (const auto &p : g.nodes) {
        r.real(p.x, precision).real(p.y, precision);
        if (g.ndim != 2)
            r.real(p.z, precision);
        r.end();
    }
    for (const auto &f : g.faces) {
        r.int32(int(f.nodes.size()));
        for (int k : f.nodes)
            r.int32(k);
        r.int32(f.left_cell).int32(f.right_cell).end();
    }
    return r.bytes();
}

// One line per node and per face, or the first face on the last node's line.
inline std::string formatted_grid(const grid &g, bool face_on_node_line = false) {
    std::ostringstream s;
    s.precision(9);
    s << g.ndim << " 1 2\n" << g.nodes.size() << " " << g.faces.size() << " 7 4 6\n";
    for (std::size_t k = 0; k < g.nodes.size(); ++k) {
        const auto &p = g.nodes[k];
        s << p.x << " " << p.y;
        if (g.ndim != 2)
            s << " " << p.z;
        s << (face_on_node_line && k + 1 == g.nodes.size() ? " " : "\n");
    }
    for (const auto &f : g.faces) {
        s << f.nodes.size();
        for (int k : f.nodes)
            s << " " << k;
        s << " " << f.left_cell << " " << f.right_cell << "\n";
    }
    return s.str();
}

// Two unit cubes side by side: 12 nodes, the faces of both, boundary patches
// 1 (x = 0), 2 (x = 2) and 3 (the rest), the shared face interior.
inline grid two_cubes() {
    grid g;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                g.nodes.push_back({float(x), float(y), float(z)});
    auto id = [](int x, int y, int z) { return 1 + x + 3 * y + 6 * z; };
    for (int c = 0; c < 2; ++c) {
        const int x0 = c, x1 = c + 1;
        const int cell = c + 1;
        if (c == 0)
            g.faces.push_back({{id(0, 0, 0), id(0, 0, 1), id(0, 1, 1), id(0, 1, 0)}, -1, cell});
        g.faces.push_back({{id(x1, 0, 0), id(x1, 1, 0), id(x1, 1, 1), id(x1, 0, 1)}, cell,
                           c == 0 ? 2 : -2});
        g.faces.push_back({{id(x0, 0, 0), id(x1, 0, 0), id(x1, 0, 1), id(x0, 0, 1)}, cell, -3});
        g.faces.push_back({{id(x0, 1, 0), id(x0, 1, 1), id(x1, 1, 1), id(x1, 1, 0)}, cell, -3});
        g.faces.push_back({{id(x0, 0, 0), id(x0, 1, 0), id(x1, 1, 0), id(x1, 0, 0)}, cell, -3});
        g.faces.push_back({{id(x0, 0, 1), id(x1, 0, 1), id(x1, 1, 1), id(x0, 1, 1)}, cell, -3});
    }
    return g;
}

// A formatted solution for the two cubes: variable v (file order) holds
// k + v / 10 at node k; with the additional "Cp" of -k when asked.
inline std::string counting_pix(bool with_cp = false) {
    std::string pix = "1 1.4 3\n4 0.5 20\nT                        \n";
    for (int v = 0; v < 6; ++v)
        for (int k = 1; k <= 12; ++k)
            pix += std::to_string(k + 0.1 * v) + " ";
    if (with_cp) {
        pix += "\n1\nCp                       \n";
        for (int k = 1; k <= 12; ++k)
            pix += std::to_string(-k) + " ";
    }
    return pix + "\n";
}

} // namespace ostra_test
