/*
 * Puts the PCO camera format behind the general file_reader and file_writer interfaces. Neither
 * class declares data of its own, and both report the same extension and format name.
 */
#pragma once

#include "daxo/plg2d_plug_info.h"

class pco_reader : public file_reader {
  public:
    std::string extension() const override { return "b16"; }
    std::string format_name() const override { return "Pco file"; }
    void read_image(qor::image& im, const std::string& path) override;
    // Arrays are not read back from PCO files: these leave the array as it is.
    void read_raw_array(qor::arrayStore<unsigned short, 2>& values,
                        const std::string& path) override;
    void read_float_array(qor::arrayStore<float, 2>& values, const std::string& path) override;
};

class pco_writer : public file_writer {
  public:
    std::string extension() const override { return "b16"; }
    std::string format_name() const override { return "Pco file"; }
    void write_image(const qor::image& im, const std::string& path) override;
    // Writing and reading are not symmetric: an array saved here cannot be restored through
    // pco_reader, whose array methods leave their argument as it is.
    void write_raw_array(const qor::arrayStore<unsigned short, 2>& values,
                         const std::string& path) override;
    void write_float_array(const qor::arrayStore<float, 2>& values,
                           const std::string& path) override;
};
