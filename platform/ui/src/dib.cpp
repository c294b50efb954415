#include "ui/dib.h"

#include "api/log.h"
#include "api/replacement_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace ui {

int bitmap_info::table_size() const {
    if (header.bit_count > 8)
        return 0;
    int full = 1 << header.bit_count;
    return header.clr_used == 0 ? full : int(std::min<std::uint32_t>(header.clr_used, full));
}

int dib_stride(int width, int bit_count) {
    if (width <= 0 || bit_count <= 0)
        return 0;
    return int(((long long)width * bit_count + 31) / 32 * 4);
}

dib::dib(int width, int height, int bit_count) {
    info.header.width = width;
    info.header.height = height;
    info.header.bit_count = std::uint16_t(bit_count);
    int s = dib_stride(width, bit_count);
    info.header.size_image = std::uint32_t(s) * std::uint32_t(height < 0 ? -height : height);
    if (bit_count <= 8)
        info.colors.assign(size_t(1) << bit_count, rgb_quad{});
    bits.assign(info.header.size_image, 0);
}

std::uint8_t *dib::row(int r) {
    int h = height();
    int stored = info.header.height < 0 ? h - 1 - r : r;
    return bits.data() + size_t(stored) * size_t(stride());
}

const std::uint8_t *dib::row(int r) const {
    return const_cast<dib *>(this)->row(r);
}

bool dib::valid() const {
    const auto &h = info.header;
    if (h.size != 40 || h.planes != 1 || h.compression != BI_RGB || h.width <= 0 || h.height == 0)
        return false;
    if (h.bit_count != 8 && h.bit_count != 24)
        return false;
    if (int(info.colors.size()) < info.table_size())
        return false;
    return bits.size() >= size_t(stride()) * size_t(height());
}

namespace {

void put16(std::string &out, std::uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void put32(std::string &out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

std::string bmp_file_bytes(const dib &d) {
    if (!d.valid())
        return {};
    const auto &h = d.info.header;
    const std::uint32_t table = std::uint32_t(d.info.table_size()) * 4;
    const std::uint32_t pixels = std::uint32_t(d.stride()) * std::uint32_t(d.height());
    const std::uint32_t offset = 14 + 40 + table;
    std::string out;
    out.reserve(offset + pixels);
    out += "BM";
    put32(out, offset + pixels);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, std::uint32_t(h.width));
    put32(out, std::uint32_t(h.height));
    put16(out, 1);
    put16(out, h.bit_count);
    put32(out, BI_RGB);
    put32(out, pixels);
    put32(out, std::uint32_t(h.x_pels_per_meter));
    put32(out, std::uint32_t(h.y_pels_per_meter));
    put32(out, h.clr_used);
    put32(out, h.clr_important);
    for (int i = 0; i < d.info.table_size(); ++i) {
        const rgb_quad &q = d.info.colors[size_t(i)];
        out += {char(q.blue), char(q.green), char(q.red), '\0'};
    }
    out.append(reinterpret_cast<const char *>(d.bits.data()), pixels);
    return out;
}

bool write_bmp(const std::string &path, const dib &d) {
    if (!d.valid()) {
        get_log().set_level(2).write("BMP not written, bad bitmap: ").write(path);
        return false;
    }
    // A failed write never leaves a half file in place of a good one.
    if (!replace_file_contents(path, bmp_file_bytes(d))) {
        get_log().set_level(2).write("Cannot write ").write(path);
        return false;
    }
    return true;
}

bool stretch_dib_to(const stretch_target &dst, int xd, int yd, int wd, int hd, int xs, int ys,
                    int ws, int hs, const void *bits, const bitmap_info &info) {
    const auto &h = info.header;
    if (!bits || !dst.pixels || h.compression != BI_RGB || h.width <= 0 || h.height == 0 ||
        (h.bit_count != 8 && h.bit_count != 24) || wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0)
        return false;
    const int height = h.height < 0 ? -h.height : h.height;
    const bool top_down = h.height < 0;
    const int stride = dib_stride(h.width, h.bit_count);
    // Destination rows and columns that land on the target.
    const int c0 = std::max(0, -xd), c1 = std::min(wd, dst.width - xd);
    const int r0 = std::max(0, -yd), r1 = std::min(hd, dst.height - yd);
    if (c0 >= c1 || r0 >= r1)
        return true;
    std::uint32_t lut[256];
    std::fill(std::begin(lut), std::end(lut), 0u);
    if (h.bit_count == 8) {
        int n = std::min(info.table_size(), int(info.colors.size()));
        for (int i = 0; i < n; ++i) {
            const rgb_quad &q = info.colors[size_t(i)];
            lut[i] = (std::uint32_t(q.red) << 16) | (std::uint32_t(q.green) << 8) | q.blue;
        }
    }
    // Source column of each destination column, -1 outside the bitmap.
    std::vector<int> column(size_t(c1 - c0));
    for (int i = c0; i < c1; ++i) {
        long long sx = xs + (2LL * i + 1) * ws / (2LL * wd);
        column[size_t(i - c0)] = sx >= 0 && sx < h.width ? int(sx) : -1;
    }
    const auto *base = static_cast<const std::uint8_t *>(bits);
    for (int r = r0; r < r1; ++r) {
        std::uint32_t *d = dst.pixels + size_t(yd + r) * size_t(dst.stride) + (xd + c0);
        long long sy;
        if (top_down) { // origin at the top left; rows stored from the top
            sy = ys + (2LL * r + 1) * hs / (2LL * hd);
        } else {
            int from_bottom = hd - 1 - r;
            sy = ys + (2LL * from_bottom + 1) * hs / (2LL * hd);
        }
        if (sy < 0 || sy >= height) {
            std::fill(d, d + (c1 - c0), 0u);
            continue;
        }
        const std::uint8_t *s = base + size_t(sy) * size_t(stride);
        const int *col = column.data();
        const int n = c1 - c0;
        if (h.bit_count == 8) {
            for (int i = 0; i < n; ++i)
                d[i] = col[i] >= 0 ? lut[s[col[i]]] : 0u;
        } else {
            for (int i = 0; i < n; ++i) {
                if (col[i] < 0) {
                    d[i] = 0;
                    continue;
                }
                const std::uint8_t *p = s + 3 * col[i];
                d[i] = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
            }
        }
    }
    return true;
}

} // namespace ui
