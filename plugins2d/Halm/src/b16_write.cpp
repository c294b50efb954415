#include "b16_layout.h"
#include "halm/io_b16.h"

#include "api/generic_error.h"
#include "frame2d/free_space.h"
#include "frame2d/image_info.h"
#include "frame2d/little_endian.h"
#include "frame2d/qor_file_io.h"
#include "frame2d/raw16_scaling.h"
#include "frame2d/safe_write.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Lines of one writer: too little room, what the format cannot hold (sizes
// above 16 bits, files above 4 GB, a text that no cut name makes fit), and a
// failed replacement of the old file.
struct writer_lines {
    int free_space;
    int refused;
    int replaced;
};

constexpr writer_lines image_lines{137, 139, 163};
constexpr writer_lines float_lines{192, 194, 217};
constexpr writer_lines raw_lines{234, 236, 256};

// Room for the file in the target's folder, and sizes the format holds.
void check_file(const std::string& path, int width, int height, const writer_lines& lines) {
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    check_free_space(path, pixels * 2 + 640, b16::source, lines.free_space);
    const std::uint64_t bytes = b16::header_size + pixels * 2;
    if (width > b16::max_side || height > b16::max_side ||
        bytes > std::numeric_limits<std::uint32_t>::max())
        qor::raise<qor::FileError>(b16::source, lines.refused);
}

// The header and the rows go to a new file beside the target, renamed over
// it when complete. fill_rows(out, k0, k1) puts file rows k0 .. k1 - 1 (file
// row k being source row height - 1 - k) at out; they are written in blocks
// of about a megabyte.
template <class FillRows>
void write_file(const std::string& path, int width, int height, const std::string& text,
                const writer_lines& lines, FillRows fill_rows) {
    safe_write save;
    {
        qor_file_io file;
        file.open_for_blocks(save.temporary_for(path));
        unsigned char header[b16::header_size] = {};
        std::memcpy(header, "PCO-", 4);
        put_u32(header + b16::size_at, b16::header_size);
        put_u16(header + b16::width_at, std::uint16_t(width));
        put_u16(header + b16::height_at, std::uint16_t(height));
        std::memcpy(header + b16::text_at, text.c_str(), text.size() + 1);
        file.write_block(header, sizeof header);
        const std::size_t row_bytes = std::size_t(width) * 2;
        const int block_rows = std::max(1, int((std::size_t(1) << 20) / (row_bytes + 1)));
        // Filled before it is written: no clearing.
        std::unique_ptr<unsigned char[]> block(
            new unsigned char[row_bytes * std::size_t(std::max(1, std::min(block_rows, height)))]);
        for (int k0 = 0; k0 < height; k0 += block_rows) {
            const int k1 = std::min(height, k0 + block_rows);
            fill_rows(block.get(), k0, k1);
            file.write_block(block.get(), row_bytes * std::size_t(k1 - k0));
        }
        file.close();
    }
    save.commit(b16::source, lines.replaced);
}

constexpr std::size_t text_room = b16::header_size - b16::text_at - 1;

// Scaled counts of file rows k0 .. k1 - 1; background (where a mask is given
// and set) is 0.
void fill_scaled(unsigned char* out, int k0, int k1, const qor::arrayStore<float, 2>& values,
                 const qor::arrayStore<bool, 2>* mask, const raw16_scaling& s) {
    const int width = values.size[0], height = values.size[1];
    for (int k = k0; k < k1; ++k, out += std::size_t(width) * 2) {
        const int y = height - 1 - k;
        raw16_row(values.row(y), mask ? mask->row(y) : nullptr, width, s, out);
    }
}

} // namespace

void write_b16_image(const qor::image* im, const std::string& path) {
    const qor::arrayStore<float, 2>& values = im->data_const();
    const qor::arrayStore<bool, 2>* bkgr = im->has_bkgr() ? &im->bkgr_const() : nullptr;
    const int width = values.size[0], height = values.size[1];
    check_file(path, width, height, image_lines);
    const raw16_scaling s = bkgr ? raw16_scale_masked(values, *bkgr) : raw16_scale(values);
    std::string text;
    if (!fitted_image_info_text(*im, float(s.offset), float(s.scale), text_room, text))
        qor::raise<qor::FileError>(b16::source, image_lines.refused);
    write_file(path, width, height, text, image_lines,
               [&](unsigned char* out, int k0, int k1) {
                   fill_scaled(out, k0, k1, values, bkgr, s);
               });
}

void write_b16_float_array(const qor::arrayStore<float, 2>& values, const std::string& path) {
    const int width = values.size[0], height = values.size[1];
    check_file(path, width, height, float_lines);
    const raw16_scaling s = raw16_scale(values);
    write_file(path, width, height, plain_info_text(float(s.offset), float(s.scale)),
               float_lines, [&](unsigned char* out, int k0, int k1) {
                   fill_scaled(out, k0, k1, values, nullptr, s);
               });
}

void write_b16_raw_array(const qor::arrayStore<std::uint16_t, 2>& values, const std::string& path) {
    const int width = values.size[0], height = values.size[1];
    check_file(path, width, height, raw_lines);
    write_file(path, width, height, plain_info_text(0.0f, 1.0f), raw_lines,
               [&](unsigned char* out, int k0, int k1) {
                   for (int k = k0; k < k1; ++k) {
                       const std::uint16_t* v = values.row(height - 1 - k);
                       for (int x = 0; x < width; ++x, out += 2)
                           put_u16(out, v[x]);
                   }
               });
}
