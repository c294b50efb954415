#pragma once

// CRW files written by the tests: a small CIFF builder in either byte order
// (records, nested heaps, records placed by hand) and a packer that turns
// 10-bit samples into the camera's 10-byte groups.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace crw_fixture {

constexpr int raw_rows = 1024;
constexpr int raw_columns = 1552;
constexpr std::size_t raw_row_bytes = 1940;
constexpr std::uint32_t header_length = 26;

inline void put(std::string& out, std::size_t at, std::uint32_t v, int bytes, bool big) {
    for (int k = 0; k < bytes; ++k) {
        int shift = big ? 8 * (bytes - 1 - k) : 8 * k;
        out[at + std::size_t(k)] = char(v >> shift);
    }
}

inline std::string number(std::uint32_t v, int bytes, bool big) {
    std::string out(std::size_t(bytes), '\0');
    put(out, 0, v, bytes, big);
    return out;
}

// One record of a heap.
struct entry {
    std::uint16_t tag = 0;
    std::string data;           // laid out in the heap
    std::vector<entry> nested;  // a nested heap, laid out in the heap
    bool is_heap = false;
    bool itself = false;        // offset 0 and the length of the heap that holds it
    bool placed = false;        // offset and length as given, nothing laid out
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

inline entry plain(std::uint16_t tag, std::string data) {
    entry e;
    e.tag = tag;
    e.data = std::move(data);
    return e;
}

inline entry heap(std::uint16_t tag, std::vector<entry> nested) {
    entry e;
    e.tag = tag;
    e.nested = std::move(nested);
    e.is_heap = true;
    return e;
}

inline entry placed(std::uint16_t tag, std::uint32_t offset, std::uint32_t length) {
    entry e;
    e.tag = tag;
    e.placed = true;
    e.offset = offset;
    e.length = length;
    return e;
}

inline entry itself(std::uint16_t tag) {
    entry e;
    e.tag = tag;
    e.itself = true;
    return e;
}

// The make and model record: "Canon", its zero, the model, zeros to 64 bytes.
inline entry make_model(const std::string& model, const std::string& make = "Canon") {
    std::string data = make + '\0' + model;
    data.resize(make.size() + 1 + 64, '\0');
    return plain(0x080A, data);
}

inline entry pro70() {
    return make_model("Canon PowerShot Pro70");
}

// The heap's bytes: the prefix, the data of the records, the table (count and
// 10-byte records), and the table's offset.
inline std::string heap_bytes(const std::vector<entry>& entries, bool big,
                              const std::string& prefix = "") {
    std::string out = prefix;
    std::string table = number(std::uint32_t(entries.size()), 2, big);
    const std::uint32_t table_offset = [&] {
        std::size_t size = prefix.size();
        for (const entry& e : entries)
            if (!e.placed && !e.itself)
                size += e.is_heap ? heap_bytes(e.nested, big).size() : e.data.size();
        return std::uint32_t(size);
    }();
    const std::uint32_t total = table_offset + 2 + 10 * std::uint32_t(entries.size()) + 4;
    for (const entry& e : entries) {
        std::uint32_t offset = e.offset, length = e.length;
        if (e.itself) {
            offset = 0;
            length = total;
        } else if (!e.placed) {
            std::string data = e.is_heap ? heap_bytes(e.nested, big) : e.data;
            offset = std::uint32_t(out.size());
            length = std::uint32_t(data.size());
            out += data;
        }
        table += number(e.tag, 2, big) + number(length, 4, big) + number(offset, 4, big);
    }
    return out + table + number(table_offset, 4, big);
}

// Ten bytes d0 to d9 that decode to the eight samples.
inline void pack_group(const unsigned* p, std::uint8_t* d) {
    d[0] = std::uint8_t((p[0] & 3) << 6 | (p[1] >> 4 & 63));
    d[1] = std::uint8_t(p[0] >> 2);
    d[2] = std::uint8_t((p[2] & 63) << 2 | (p[3] >> 8 & 3));
    d[3] = std::uint8_t((p[1] & 15) << 4 | (p[2] >> 6 & 15));
    d[4] = std::uint8_t(p[4] >> 2);
    d[5] = std::uint8_t(p[3]);
    d[6] = std::uint8_t((p[5] & 15) << 4 | (p[6] >> 6 & 15));
    d[7] = std::uint8_t((p[4] & 3) << 6 | (p[5] >> 4 & 63));
    d[8] = std::uint8_t(p[7]);
    d[9] = std::uint8_t((p[6] & 63) << 2 | (p[7] >> 8 & 3));
}

// The raw area of 1024 rows, sample (row, column) given by the function.
inline std::string raw_area(const std::function<unsigned(int row, int column)>& sample) {
    std::string out(raw_rows * raw_row_bytes, '\0');
    unsigned p[8];
    for (int r = 0; r < raw_rows; ++r)
        for (int g = 0; g < raw_columns / 8; ++g) {
            for (int k = 0; k < 8; ++k)
                p[k] = sample(r, 8 * g + k);
            pack_group(p, reinterpret_cast<std::uint8_t*>(&out[r * raw_row_bytes + 10 * g]));
        }
    return out;
}

// The mosaic colour of a raw sample.
inline int colour_of(int row, int column) {
    return int(0x1e4b4e1bu >> (2 * (2 * (row % 8) + column % 2)) & 3u);
}

// A whole file: header, then the root heap starting with the raw area.
inline std::string crw_file(bool big, const std::vector<entry>& root, const std::string& raw = "") {
    std::string header(header_length, '\0');
    header[0] = header[1] = big ? 'M' : 'I';
    put(header, 2, header_length, 4, big);
    header.replace(6, 8, "HEAPCCDR");
    return header + heap_bytes(root, big, raw);
}

} // namespace crw_fixture
