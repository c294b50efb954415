#pragma once

// What the surface format tests share: the read and write functions called
// with scratch flow and features, and every cut and changed copy of a good
// file read.
#include "field_fixture.h"
#include "shown_messages.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace surface_files {

using namespace field_fixture;

using read_function = void (*)(const std::string &, master_t &, qor::ambient_flow<double> &,
                               qor::mesh_features<double> &);
using write_function = void (*)(const std::string &, master_t &, qor::ambient_flow<double> &,
                                qor::mesh_features<double> &, int, bool);

inline void read_with(read_function read, const std::string &path, master_t &m) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    read(path, m, flow, features);
}

inline void write_with(write_function write, const std::string &path, master_t &m,
                       int precision = 6, bool scientific = false) {
    qor::ambient_flow<double> flow;
    qor::mesh_features<double> features;
    write(path, m, flow, features, precision, scientific);
}

// Every block the reader made is a triangle block that addresses only its
// nodes, and no larger than the file's bytes could describe (a node needs at
// least six of them, a triangle two).
inline ::testing::AssertionResult blocks_fit_file(const master_t &m, std::size_t bytes) {
    for (int b = 0; b < m.blocks_number(); ++b) {
        auto *mesh = dynamic_cast<qor::UnstructMeshElement<3> *>(m.topologies[size_t(b)]);
        if (!mesh)
            return ::testing::AssertionFailure() << "block " << b << " has no triangles";
        const int n = m.nodes_number(b);
        if (6 * std::size_t(n) > bytes + 6 || 2 * mesh->elements.size() > bytes + 2)
            return ::testing::AssertionFailure() << "block " << b << " larger than its file";
        for (const auto &e : mesh->elements)
            for (int c : e)
                if (c < 0 || c >= n)
                    return ::testing::AssertionFailure() << "block " << b << " corner " << c;
    }
    return ::testing::AssertionSuccess();
}

// Every step-th prefix of good and rounds copies with one to four bytes
// replaced from the alphabet, each read into an empty master: the read
// returns or throws qor::FileError, and the blocks fit their file.
inline void expect_cut_and_changed_read_cleanly(read_function read, const std::string &good,
                                                const std::string &alphabet, int rounds = 400,
                                                std::size_t step = 1) {
    varnok_test::temp_folder dir;
    const std::string path = dir / "t";
    shown_messages quiet;
    auto attempt = [&](const std::string &bytes) {
        varnok_test::write_file(path, bytes);
        master_t m;
        try {
            read_with(read, path, m);
        } catch (const qor::FileError &) {
        }
        ASSERT_TRUE(blocks_fit_file(m, bytes.size())) << bytes;
    };
    for (std::size_t n = 0; n <= good.size(); n += step)
        attempt(good.substr(0, n));
    std::mt19937 random(7);
    for (int round = 0; round < rounds; ++round) {
        std::string changed = good;
        for (int k = 0; k < 1 + int(random() % 4); ++k)
            changed[random() % changed.size()] = alphabet[random() % alphabet.size()];
        attempt(changed);
    }
}

} // namespace surface_files
