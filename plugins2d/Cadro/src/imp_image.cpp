/*
 * Moves images and plain float arrays between memory and an IMP header with its array files.
 * Reading goes from the header to the size checks, then to allocation, and last to the arrays
 * themselves. Writing of float data, whether a whole image or a bare array, ends in one shared
 * function that gathers the header and arrays in a single save. Unsigned short arrays are first
 * widened to float and then take the same path.
 */
#include "cadro/io_imp.h"
#include "imp_internal.h"

#include "api/path_utils.h"
#include "frame2d/read_function.h"
#include "frame2d/safe_write.h"

#include <algorithm>

namespace {

// A store without data counts as having nothing set, and the null test keeps the search off a null
// range.
bool any_set(const qor::arrayStore<bool, 2>& mask) {
    return mask.data &&
           std::find(mask.data, mask.data + mask.count, true) != mask.data + mask.count;
}

// The header, then the arrays; all replace the old files together at the end.
void write_function(const std::string& path, const std::string& function,
                    const qor::arrayStore<float, 2>& values, const qor::arrayStore<bool, 2>* bkgr,
                    bool with_flow, const qor::file_info& info) {
    safe_write save;
    // The header comes first because its writer returns the folder that the array paths are built
    // on.
    std::string folder = write_imp_header(save, path, function, values.size[0], values.size[1],
                                          bkgr != nullptr, with_flow, info);
    write_float_data(save, folder + "/" + function, values);
    if (bkgr)
        write_mask_data(save, folder + "/Bkgr", *bkgr);
    save.commit(imp_io::source, 177);
}

// The arrays must be able to fill the header's size before it is allocated.
void check_arrays(const imp_header& header, const std::string& path) {
    if (!header.data_path.empty())
        check_float_data(header.data_path, header.width, header.height);
    if (!header.bkgr_path.empty())
        check_mask_data(header.bkgr_path, header.width, header.height);
    // A header may name no data array, so no file vouches for its size. The bytes are then checked
    // on their own, in 64 bits: 640 x 480 gives 1228800.
    if (header.data_path.empty())
        check_unfilled(path, std::uint64_t(header.width) * std::uint64_t(header.height) * 4);
}

} // namespace

// The rectangle is ignored; the whole image is read.
qor::image* read_imp_file(qor::imagesList& list, const std::string& path, qor::qorRect) {
    return read_new_image(list, [&](qor::image& im) { read_imp_image(im, path); });
}

void write_imp_file(const qor::image* im, const std::string& path) {
    write_imp_image(*im, path);
}

void read_imp_image(qor::image& im, const std::string& path) {
    qor::file_info info;
    imp_header header = read_imp_header(path, info);
    // Must stay ahead of the resize, or a header with a false size would allocate first.
    check_arrays(header, path);
    im.recreate_size({header.width, header.height});
    im.info.mach = info.mach;
    im.info.alpha = info.alpha;
    im.info.beta = info.beta;
    im.info.name = path;
    if (!header.data_path.empty())
        read_float_data(header.data_path, im.data(), header.width, header.height);
    // Set even when no array was read, so the function name from the header is kept.
    im.data().name = header.function;
    if (!header.bkgr_path.empty())
        read_mask_data(header.bkgr_path, im.bkgr(), header.width, header.height);
    im.name = file_name(path);
}

void write_imp_image(const qor::image& im, const std::string& path) {
    // A background mask with no pixel set is left out of the file, header entry included.
    const qor::arrayStore<bool, 2>* bkgr =
        im.has_bkgr() && any_set(im.bkgr_const()) ? &im.bkgr_const() : nullptr;
    const qor::file_info& info = im.info;
    // Flow values that are all zero are written as no flow at all; one nonzero value is enough to
    // write them.
    bool with_flow = info.mach != 0.0 || info.alpha != 0.0 || info.beta != 0.0;
    const qor::arrayStore<float, 2>& values = im.data_const();
    write_function(path, values.name, values, bkgr, with_flow, info);
}

void write_float_array(const qor::arrayStore<float, 2>& values, const std::string& path) {
    write_function(path, "Image", values, nullptr, false, qor::file_info());
}

void write_raw_array(const qor::arrayStore<unsigned short, 2>& values, const std::string& path) {
    // A float holds integers up to 16777216 exactly, so values up to 65535 survive the copy
    // unchanged.
    qor::arrayStore<float, 2> copy(values.size[0], values.size[1]);
    std::copy_n(values.data, values.count, copy.data);
    write_float_array(copy, path);
}

void read_float_array(qor::arrayStore<float, 2>& values, const std::string& path) {
    qor::file_info info;
    imp_header header = read_imp_header(path, info);
    check_arrays(header, path);
    values.resize(header.width, header.height);
    if (!header.data_path.empty())
        read_float_data(header.data_path, values, header.width, header.height);
    // Named after the file, whereas an image's data takes the function name from the header.
    values.name = file_name(path);
}
