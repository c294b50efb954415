#pragma once

// Raw images of the Canon PowerShot Pro70 in CRW (CIFF) files, read only. The
// file's heaps are walked for the camera's make and model; the raw area, 1024
// rows of 1552 packed 10-bit samples of a colour mosaic, starts at the root
// heap. An image holds, for each 2 x 2 block, the sum of three of its four
// colours, upside down: 776 x 512 values.
#include "api/array_store.h"
#include "api/image.h"
#include "api/images_list.h"
#include "daxo/plg2d_plug_info.h"

#include <cstdint>
#include <cstdio>
#include <string>

// What open_crw finds in a file.
struct crw_decoder {
    std::FILE* file = nullptr;        // closed when the decoder ends
    std::uint64_t file_size = 0;
    bool big_endian = false;          // byte-order mark "MM"; "II" is little-endian
    std::uint64_t root = 0;           // the header length: the root heap's start
    qor::arrayStore<std::uint16_t, 2> raw; // width x height samples, times 16
    int height = 0;
    int width = 0;
    std::uint32_t filter = 0;         // two bits of colour per (row mod 8, column mod 2)
    char model[64] = {};

    crw_decoder() = default;
    ~crw_decoder();
    crw_decoder(const crw_decoder&) = delete;
    crw_decoder& operator=(const crw_decoder&) = delete;

    // The mosaic colour, 0 to 3, of the raw sample.
    int colour(int row, int column) const {
        return int(filter >> (2 * (2 * (row % 8) + column % 2)) & 3u);
    }
};

// The record's function: the new image is appended to the list; on an error
// it goes and the error passes on.
qor::image* read_crw_file(qor::imagesList& list, const std::string& path, qor::qorRect region);

void read_crw(qor::image& im, const std::string& path);
// Opens and checks the file, walks its heaps for the model and decodes the
// raw area. Every failure throws qor::FileError "File error!".
void open_crw(crw_decoder& decoder, const std::string& path);
// The image becomes the half-size plane of one colour: the sample at (column
// c, row r) goes to (c / 2, (height - 1 - r) / 2).
void crw_plane(const crw_decoder& decoder, qor::image& im, int colour);
// Adds the plane of another colour to an image of the plane's size made by
// crw_plane, as adding the image crw_plane makes would, without making it.
void crw_plane_add(const crw_decoder& decoder, qor::image& im, int colour);

// The eight 10-bit samples of a 10-byte group.
void crw_unpack_group(const std::uint8_t* d, unsigned* p);

class ext_crw_reader : public file_reader {
public:
    std::string extension() const override { return "crw"; }
    std::string format_name() const override { return "CRW file"; }
    void read_image(qor::image& im, const std::string& path) override;
    // Nothing but images is read from CRW files.
    void read_raw_array(qor::arrayStore<unsigned short, 2>&, const std::string&) override {}
    void read_float_array(qor::arrayStore<float, 2>&, const std::string&) override {}
};
