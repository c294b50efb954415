/*
 * Passes the calls of the plug-in's reader and writer objects on to the b16 functions, so images
 * take the same path here as through the record's functions.
 */
#include "halm/pco_objects.h"
#include "halm/io_b16.h"

void pco_reader::read_image(qor::image& im, const std::string& path) {
    read_b16(im, path, {});
}

// Leaves the store as it was, its size included, and raises no error.
void pco_reader::read_raw_array(qor::arrayStore<unsigned short, 2>&, const std::string&) {}

void pco_reader::read_float_array(qor::arrayStore<float, 2>&, const std::string&) {}

void pco_writer::write_image(const qor::image& im, const std::string& path) {
    write_b16_image(&im, path);
}

void pco_writer::write_raw_array(const qor::arrayStore<unsigned short, 2>& values,
                                 const std::string& path) {
    write_b16_raw_array(values, path);
}

void pco_writer::write_float_array(const qor::arrayStore<float, 2>& values,
                                   const std::string& path) {
    write_b16_float_array(values, path);
}
