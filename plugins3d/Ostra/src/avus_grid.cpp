/*
 * Loads a grid file whole into memory, decides from its content whether it is text or binary
 * records, and parses it into the node and face lists. Control runs from read_avus_grid through
 * recognise to one of two readers, and both compare the header's counts with the bytes left before
 * sizing a list. The text reader fills local lists and swaps them in at the end; the binary reader
 * walks the body twice, checking first and storing second. A refused file therefore leaves the
 * caller's lists alone, though the module's header is replaced as soon as it has been parsed.
 */
#include "ostra/avus_grid.h"

#include "api/generic_error.h"
#include "ostra/avus_io.h"

namespace {

constexpr const char *source = "avus_grid";

avus_grid_header header;

// The last two are the binary forms, with reals of 4 and 8 bytes.
enum class kind { formatted, single, twice };

// Being noreturn, this and the helpers below let callers such as recognise end a branch without
// returning a value.
[[noreturn]] void fail(int line) { qor::raise<qor::FileError>(source, line); }

[[noreturn]] void truncated(const std::string &path) {
    ostra::report("Truncated grid file %s!\n", path.c_str());
    fail(29);
}

[[noreturn]] void bad_counts(const std::string &path) {
    ostra::report("Bad node or face count in grid file %s!\n", path.c_str());
    fail(44);
}

[[noreturn]] void bad_face(const std::string &path, std::int64_t face) {
    ostra::report("Bad face %lld in grid file %s!\n", static_cast<long long>(face), path.c_str());
    fail(44);
}

kind recognise(const std::string &path, const std::string &bytes, bool loaded) {
    if (!loaded) {
        ostra::report("Grid file %s does not exist!\n", path.c_str());
        fail(29);
    }
    switch (ostra::classify(bytes)) {
    case ostra::first_item::empty:
        ostra::report("Grid file %s is empty!\n", path.c_str());
        fail(29);
    case ostra::first_item::number:
        ostra::report("Reading formatted grid...\n");
        return kind::formatted;
    case ostra::first_item::other:
        break;
    }
    // The two header records take 20 and 28 bytes with their markers, so byte 48 holds the length
    // marker of the first node record.
    ostra::be_reader in(bytes, 48);
    std::int32_t marker = 0;
    if (!in.int32(marker))
        truncated(path);
    // Two or three 4-byte reals give a length of 8 or 12, and 8-byte reals give 16 or 24. The
    // pairs do not overlap, so the marker alone settles the precision, whatever ndim says.
    if (marker == 8 || marker == 12) {
        ostra::report("Reading single-precision unformatted grid...\n");
        return kind::single;
    }
    if (marker == 16 || marker == 24) {
        ostra::report("Reading double-precision unformatted grid...\n");
        return kind::twice;
    }
    ostra::report("Unknown grid file type %d for grid file %s!\n", marker, path.c_str());
    fail(29);
}

// The counts against what the rest of the file can hold: at least the given
// bytes per node and per face.
void check_counts(const std::string &path, const avus_grid_header &h, std::uint64_t left,
                  std::uint64_t per_node, std::uint64_t per_face, std::uint64_t slack) {
    // Negative counts must go first, since the casts below would turn them into huge unsigned
    // values.
    if (h.nnodes < 0 || h.nfaces < 0)
        bad_counts(path);
    // The products are 64-bit, so 32-bit counts cannot wrap them. In 3-D text, 10 nodes and 4
    // faces need 10 * 6 + 4 * 6 = 84 characters, and 83 pass with a slack of 1. Binary files need
    // no slack: the marker ahead of the first node makes up for the one missing after the last
    // record.
    if (std::uint64_t(h.nnodes) * per_node + std::uint64_t(h.nfaces) * per_face > left + slack)
        bad_counts(path);
}

// Node numbers index a list whose entry 0 is unused, so the valid range is 1 to nnodes inclusive.
// A face without nodes passes, and the cell numbers are not looked at.
void check_face(const std::string &path, const avus_face &f, std::int64_t i, std::int32_t nnodes) {
    for (std::int32_t k : f.nodes)
        if (k < 1 || k > nnodes)
            bad_face(path, i);
}

void read_formatted(const std::string &path, std::string_view bytes, avus_nodes &nodes,
                    avus_faces &faces) {
    ostra::text_reader in(bytes);
    avus_grid_header h;
    // The chain stops at the first value that is missing or does not fit its type, so a number too
    // large for 16 bits is also reported as truncation.
    if (!in.short_integer(h.ndim) || !in.short_integer(h.nzones) ||
        !in.short_integer(h.npatches) || !in.integer(h.nnodes) || !in.integer(h.nfaces) ||
        !in.integer(h.ncells) || !in.short_integer(h.max_nodes_per_face) ||
        !in.short_integer(h.max_faces_per_cell))
        truncated(path);
    header = h;
    // Any ndim other than 2 is read as three coordinates.
    const int dims = h.ndim == 2 ? 2 : 3;
    // Each number takes at least two characters with its separator (the last one).
    check_counts(path, h, in.left(), 2u * unsigned(dims), 6, 1);
    avus_nodes n(std::size_t(h.nnodes) + 1);
    for (std::int32_t k = 1; k <= h.nnodes; ++k) {
        auto &p = n[std::size_t(k)];
        if (!in.real(p.x) || !in.real(p.y) || (dims == 3 && !in.real(p.z)))
            truncated(path);
    }
    avus_faces f(static_cast<std::size_t>(h.nfaces));
    for (std::int32_t i = 0; i < h.nfaces; ++i) {
        std::int16_t count = 0;
        if (!in.short_integer(count))
            truncated(path);
        // Bounds the count before the resize: each node number needs a digit and a separator, and
        // the last may lack its separator at the end of the file.
        if (count < 0 || count > max_face_nodes || std::uint64_t(count) * 2 > in.left() + 1)
            bad_face(path, i);
        avus_face &face = f[std::size_t(i)];
        face.nodes.resize(std::size_t(count));
        for (auto &k : face.nodes)
            if (!in.integer(k))
                truncated(path);
        if (!in.integer(face.left_cell) || !in.integer(face.right_cell))
            truncated(path);
        check_face(path, face, i, h.nnodes);
    }
    // Nothing can fail from here on, so the caller sees either both new lists or both old ones.
    nodes.swap(n);
    faces.swap(f);
}

// The body from the first node record on: once to check every count and
// node number (nothing stored), then again into the caller's lists, whose
// storage is reused.
template <bool store>
void walk_unformatted(const std::string &path, ostra::be_reader in, int precision,
                      const avus_grid_header &h, avus_nodes &nodes, avus_faces &faces) {
    const int dims = h.ndim == 2 ? 2 : 3;
    // Steps over the first node record's opening marker; after this, each record is read as its
    // data followed by closing markers.
    if (!in.skip(4))
        truncated(path);
    // Each record ends with two markers, its own and the next one's; the
    // last record has no next one.
    auto markers = [&](bool last) {
        if (!in.skip(4) || (!in.skip(4) && !last))
            truncated(path);
    };
    if (store) {
        nodes.resize(std::size_t(h.nnodes) + 1);
        // The list may hold an earlier grid, so the unused entry is cleared explicitly.
        nodes[0] = qor::xyzVec<float>();
        for (std::int32_t k = 1; k <= h.nnodes; ++k) {
            auto &p = nodes[std::size_t(k)];
            in.real(precision, p.x);
            in.real(precision, p.y);
            // A 2-D file has no z, and the reused storage could still hold an old one.
            p.z = 0;
            if (dims == 3)
                in.real(precision, p.z);
            markers(k == h.nnodes && h.nfaces == 0);
        }
    } else if (h.nnodes > 0) {
        // Node records are all of one length: the reals and two markers,
        // the last record without the next one's when no face follows.
        const std::uint64_t bytes = std::uint64_t(h.nnodes) * std::uint64_t(dims * precision + 8);
        // A 3-D single-precision node takes 3 * 4 + 8 = 20 bytes, so 5 nodes take 100, or 96 when
        // no face record follows.
        if (!in.skip(bytes - (h.nfaces == 0 ? 4 : 0)))
            truncated(path);
    }
    if (store)
        faces.resize(static_cast<std::size_t>(h.nfaces));
    for (std::int32_t i = 0; i < h.nfaces; ++i) {
        std::int32_t count = 0;
        if (!in.int32(count))
            truncated(path);
        // Once this holds, the count's node numbers are known to be in memory, which is why the
        // reads below ignore their results.
        if (count < 0 || count > max_face_nodes || std::uint64_t(count) * 4 > in.left())
            bad_face(path, i);
        if (store) {
            avus_face &face = faces[std::size_t(i)];
            face.nodes.resize(std::size_t(count));
            for (auto &k : face.nodes)
                in.int32(k);
            in.int32(face.left_cell);
            in.int32(face.right_cell);
        } else {
            for (std::int32_t c = 0; c < count; ++c) {
                std::int32_t k = 0;
                in.int32(k);
                if (k < 1 || k > h.nnodes)
                    bad_face(path, i);
            }
            // The left and right cell numbers, 4 bytes each.
            if (!in.skip(8))
                truncated(path);
        }
        markers(i + 1 == h.nfaces);
    }
}

void read_unformatted(const std::string &path, std::string_view bytes, int precision,
                      avus_nodes &nodes, avus_faces &faces) {
    ostra::be_reader in(bytes);
    std::int32_t v[7];
    // First record: marker, three values, marker. The markers land in v[0] and v[4] and are not
    // used.
    for (int i = 0; i < 5; ++i)
        if (!in.int32(v[i]))
            truncated(path);
    avus_grid_header h;
    h.ndim = std::int16_t(v[1]);
    h.nzones = std::int16_t(v[2]);
    h.npatches = std::int16_t(v[3]);
    // Second record: marker, five values, marker, so the values again start at v[1].
    for (int i = 0; i < 7; ++i)
        if (!in.int32(v[i]))
            truncated(path);
    h.nnodes = v[1];
    h.nfaces = v[2];
    h.ncells = v[3];
    h.max_nodes_per_face = std::int16_t(v[4]);
    h.max_faces_per_cell = std::int16_t(v[5]);
    header = h;
    const int dims = h.ndim == 2 ? 2 : 3;
    // Per node its reals and two markers, per face at least its count, two
    // cells and two markers.
    check_counts(path, h, in.left(), std::uint64_t(dims * precision + 8), 20, 0);
    // The reader is passed by value, so both passes start at the same byte. The storing pass
    // relies on the checking pass having accepted the whole body; swapping them would alter the
    // caller's lists before a bad face is found.
    walk_unformatted<false>(path, in, precision, h, nodes, faces);
    walk_unformatted<true>(path, in, precision, h, nodes, faces);
}

} // namespace

avus_grid_header &grid_header() { return header; }

void reset_grid_header() { header = avus_grid_header(); }

void read_avus_grid(const std::string &path, avus_nodes &nodes, avus_faces &faces) {
    std::string bytes;
    const bool loaded = ostra::load_file(path, bytes);
    const kind k = recognise(path, bytes, loaded);
    if (k == kind::formatted)
        read_formatted(path, bytes, nodes, faces);
    else
        read_unformatted(path, bytes, k == kind::single ? 4 : 8, nodes, faces);
}
