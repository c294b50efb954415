/*
 * Adapts the reader and writer objects to the free functions of the IMP format. Each method passes
 * its arguments straight on and holds no state, except the raw read, which always throws.
 */
#include "cadro/imp_objects.h"
#include "cadro/io_imp.h"

#include "api/generic_error.h"

void imp_reader::read_image(qor::image& im, const std::string& path) {
    read_imp_image(im, path);
}

void imp_reader::read_array(qor::arrayStore<bool, 2>& mask, const std::string& path) {
    // A missing file is no error here: the mask is left as it was.
    read_roi_file(mask, path);
}

void imp_reader::read_raw_array(qor::arrayStore<unsigned short, 2>&, const std::string&) {
    // Throws before either argument is touched. Raw arrays can be written, but they are stored as
    // floats.
    qor::raise<qor::NotImplementedError>("io_imp", 402);
}

// The leading :: is needed, since the bare name would find this member and call itself without
// end.
void imp_reader::read_float_array(qor::arrayStore<float, 2>& values, const std::string& path) {
    ::read_float_array(values, path);
}

void imp_writer::write_image(const qor::image& im, const std::string& path) {
    write_imp_image(im, path);
}

void imp_writer::write_array(const qor::arrayStore<bool, 2>& mask, const std::string& path) {
    write_roi_file(mask, path);
}

void imp_writer::write_raw_array(const qor::arrayStore<unsigned short, 2>& values,
                                 const std::string& path) {
    ::write_raw_array(values, path);
}

void imp_writer::write_float_array(const qor::arrayStore<float, 2>& values,
                                   const std::string& path) {
    ::write_float_array(values, path);
}
