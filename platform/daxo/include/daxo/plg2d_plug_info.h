#pragma once

// The record an image format plug-in returns from GetInfo2DIO, and the reader
// and writer bases its formats derive from. libDaxo and every 2DIO module
// include this one header.
#include "daxo/export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

class image;
class imagesList;
template <class T, int N> class arrayStore;

// A region of a file in pixels; all zero means the whole file.
struct qorRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    bool is_empty() const { return x0 == x1 && y0 == y1; }
};

} // namespace qor

using plg2d_write_function = void (*)(const qor::image* im, const std::string& path);
// Appends the new image to the list and returns it.
using plg2d_read_function = qor::image* (*)(qor::imagesList& list, const std::string& path,
                                            qor::qorRect region);

// Reads one format. The mask operation is optional; the base refuses it.
class DAXO_API file_reader {
public:
    virtual std::string extension() const = 0;
    virtual std::string format_name() const = 0;
    virtual void read_image(qor::image& im, const std::string& path) = 0;
    virtual void read_array(qor::arrayStore<bool, 2>& mask, const std::string& path);
    virtual void read_raw_array(qor::arrayStore<unsigned short, 2>& values,
                                const std::string& path) = 0;
    virtual void read_float_array(qor::arrayStore<float, 2>& values, const std::string& path) = 0;
    virtual ~file_reader();
};

// Writes one format. The mask operation is optional; the base refuses it.
class DAXO_API file_writer {
public:
    virtual std::string extension() const = 0;
    virtual std::string format_name() const = 0;
    virtual void write_image(const qor::image& im, const std::string& path) = 0;
    virtual void write_array(const qor::arrayStore<bool, 2>& mask, const std::string& path);
    virtual void write_raw_array(const qor::arrayStore<unsigned short, 2>& values,
                                 const std::string& path) = 0;
    virtual void write_float_array(const qor::arrayStore<float, 2>& values,
                                   const std::string& path) = 0;
    virtual ~file_writer();
};

// One file format of a plug-in.
struct plg2dFormatInfo {
    bool can_read = false;
    bool can_write = false;
    std::string extension; // without the dot, matched without case
    std::string name;      // shown in the file dialogs
    plg2d_write_function write = nullptr;
    plg2d_read_function read = nullptr;
    file_writer* writer = nullptr;
    file_reader* reader = nullptr;
};

// The static record of a plug-in, rebuilt by each call of its export.
class DAXO_API plg2dPlugInfo {
public:
    std::uint64_t reserved = 0; // set to 0 by the export, read by nobody
    std::vector<plg2dFormatInfo> formats;
    std::string name; // "2DIO Plugin " and the plug-in's name

    plg2dPlugInfo();
    ~plg2dPlugInfo();
    plg2dPlugInfo(const plg2dPlugInfo&) = delete;
    plg2dPlugInfo& operator=(const plg2dPlugInfo&) = delete;
};
