#include "daxo/plg2d_plug_info.h"
#include "api/generic_error.h"

// The mask operations are the formats' to give; a format without them says so.
void file_reader::read_array(qor::arrayStore<bool, 2>&, const std::string&) {
    qor::raise<qor::NotImplementedError>("file_reader", 34);
}

file_reader::~file_reader() = default;

void file_writer::write_array(const qor::arrayStore<bool, 2>&, const std::string&) {
    qor::raise<qor::NotImplementedError>("file_writer", 34);
}

file_writer::~file_writer() = default;

plg2dPlugInfo::plg2dPlugInfo() = default;
plg2dPlugInfo::~plg2dPlugInfo() = default;
