#pragma once

// What the surface format tests share: the read and write functions called
// with scratch flow and features, and every cut and changed copy of a good
// file read.
#include "field_fixture.h"
#include "master_outline.h"
#include "shown_messages.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/plugin_3dio.h"
#include "varnok_test/temp_folder.h"
#include "write_past_limit.h"

#include <filesystem>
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

// The loaded plug-in's one record: unstructured blocks without values, read,
// and written when can_write.
inline void expect_surface_record(const std::string &plugin, const char *extension,
                                  const char *description, bool can_write) {
    plg3dPlugInfo *record = varnok_test::checked_3dio_record(plugin);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->formats.size(), 1u);
    const plg3dFormatInfo &f = record->formats[0];
    EXPECT_TRUE(!f.structured && f.unstructured && !f.values && f.can_read);
    EXPECT_EQ(f.can_write, can_write);
    EXPECT_EQ(f.extension, extension);
    EXPECT_EQ(f.description, description);
    EXPECT_EQ(f.write != nullptr, can_write);
    EXPECT_NE(f.read, nullptr);
}

// A read of the file at path into an empty master returns (line 0) or throws
// the FileError of source and line; then the master's outline and the
// messages shown (after the path, joined by '|').
inline void expect_read(read_function read, const std::string &path, const char *source, int line,
                        const std::string &outline, const std::string &shown_after_path) {
    master_t m;
    shown_messages shown;
    if (line)
        EXPECT_TRUE(varnok_test::throws<qor::FileError>([&] { read_with(read, path, m); }, source,
                                                        line, "File error!"));
    else
        EXPECT_NO_THROW(read_with(read, path, m));
    EXPECT_EQ(master_outline::outline(m), outline);
    EXPECT_EQ(shown.after_path(path, "|"), shown_after_path);
}

// " x,y,z" in the shortest exact form.
inline std::string point_text(double x, double y, double z) {
    return " " + master_outline::number(x) + "," + master_outline::number(y) + "," +
           master_outline::number(z);
}

// What a read of the keyword readers gives: a line "block" and its nodes per
// block, then "absent" (the FileError of absent_line) or "illegal <block>
// <face>" (illegal_line, from its message).
inline std::string read_as_lines(read_function read, const std::string &path, int absent_line,
                                 int illegal_line) {
    master_t m;
    std::string out;
    shown_messages quiet;
    try {
        read_with(read, path, m);
    } catch (const qor::FileError &e) {
        if (e.line == absent_line) {
            out = "absent";
        } else if (e.line == illegal_line) {
            const std::string shown = quiet.after_path(path);
            out = "illegal " + shown.substr(shown.find('=') + 1);
            out.replace(out.find(" Face="), 6, " ");
        } else {
            out = "line " + std::to_string(e.line);
        }
    }
    std::string blocks;
    for (int b = 0; b < m.blocks_number(); ++b) {
        blocks += "block";
        for (int j = 0; j < m.nodes_number(b); ++j) {
            const V &p = m.nodes[b].data[j];
            blocks += point_text(p.x, p.y, p.z);
        }
        blocks += "\n";
    }
    return blocks + out;
}

// A writer's failures at its source's lines, each leaving an older file byte
// for byte: a master without blocks (and no file made), a folder that does not
// exist, a block without topology (the core's StateError passes) and a write
// cut short.
inline void expect_failures_keep_an_older_file(write_function write, const char *source,
                                               int no_block, int no_file, int failed,
                                               const std::string &extension) {
    varnok_test::temp_folder dir;
    const std::string path = dir / ("old." + extension);
    varnok_test::write_file(path, "old");
    master_t empty;
    EXPECT_TRUE(varnok_test::throws<qor::FileError>(
        [&] { write_with(write, dir / ("new." + extension), empty); }, source, no_block,
        "File error!"));
    EXPECT_FALSE(std::filesystem::exists(dir / ("new." + extension)));
    master_t m;
    plane(m, 0, 2, 2, V(), V(1, 0, 0), V(0, 1, 0));
    EXPECT_TRUE(varnok_test::throws<qor::FileError>(
        [&] { write_with(write, dir / ("no/such/f." + extension), m); }, source, no_file,
        "File error!"));
    master_t bare = m;
    bare.set_nodes_number(1, 3);
    EXPECT_THROW(write_with(write, path, bare), qor::StateError);
    master_t big;
    plane(big, 0, 60, 60, V(), V(1, 0, 0), V(0, 1, 0));
    write_past_limit::expect_file_error([&] { write_with(write, path, big, 17, true); }, failed);
    EXPECT_EQ(varnok_test::read_file(path), "old");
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
