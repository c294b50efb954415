/*
 * Puts the IMP format behind the frame's file_reader and file_writer interfaces, as one class for
 * each direction. Neither class declares a field, so GetInfo2DIO can hand out one static instance
 * of each in the plug-in record.
 */
#pragma once

#include "daxo/plg2d_plug_info.h"

class imp_reader : public file_reader {
public:
    std::string extension() const override { return "imp"; }
    std::string format_name() const override { return "Imp file"; }
    void read_image(qor::image& im, const std::string& path) override;
    void read_array(qor::arrayStore<bool, 2>& mask, const std::string& path) override;
    // 16-bit arrays are not read back from IMP files.
    void read_raw_array(qor::arrayStore<unsigned short, 2>& values,
                        const std::string& path) override;
    void read_float_array(qor::arrayStore<float, 2>& values, const std::string& path) override;
};

class imp_writer : public file_writer {
public:
    // Matches the reader's extension and the one in the plug-in record; change all three together.
    std::string extension() const override { return "imp"; }
    std::string format_name() const override { return "Imp file"; }
    void write_image(const qor::image& im, const std::string& path) override;
    void write_array(const qor::arrayStore<bool, 2>& mask, const std::string& path) override;
    // One-way: the reader does not take 16-bit arrays back from IMP files.
    void write_raw_array(const qor::arrayStore<unsigned short, 2>& values,
                         const std::string& path) override;
    void write_float_array(const qor::arrayStore<float, 2>& values,
                           const std::string& path) override;
};
