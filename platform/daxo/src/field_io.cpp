/*
 * Reads and writes field files by handing the path to the 3-D format record that Plug3DIO finds
 * for its extension. Both read_field overloads go through read_into, which answers false when
 * there is no usable reader or no block was added. In contrast, write_field and
 * Plug3DIO::read_file throw FileError for an unmatched extension.
 */
#include "daxo/field_io.h"
#include "daxo/format_managers.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "api/path_utils.h"

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

// The reading record for the path; false (logged) when there is nothing to read.
bool reader_for(const std::string& path, plg3dFormatInfo& format) {
    if (path.empty()) {
        get_log().set_level(2).write("read_field: no file given");
        return false;
    }
    if (!file_exists(path)) // logs the missing file
        return false;
    if (!qor::get_3dio()->format_for(path, false, format)) {
        get_log().set_level(2).write("read_field: no field format reads ").write(path);
        return false;
    }
    return true;
}

bool read_into(const std::string& path, master_t& master, qor::ambient_flow<double>& flow,
               qor::mesh_features<double>& features) {
    plg3dFormatInfo format;
    if (!reader_for(path, format))
        return false;
    // Success is judged by the block count alone: a master that grows from 2 blocks to 3 gives
    // true, one that stays at 2 gives false.
    const int before = master.blocks_number();
    format.read(path, master, flow, features);
    return master.blocks_number() > before;
}

} // namespace

bool read_field(qor::field_data<double>& data, const std::string& path) {
    return read_into(path, data.master, data.ambient, data.features);
}

bool read_field(master_t& master, qor::mesh_features<double>& features, const std::string& path) {
    // This overload has no ambient flow to fill, so what the reader stores here is dropped on
    // return.
    qor::ambient_flow<double> flow;
    return read_into(path, master, flow, features);
}

void write_field(qor::field_data<double>& data, const std::string& path) {
    plg3dFormatInfo format;
    if (!qor::get_3dio()->format_for(path, true, format))
        qor::raise<qor::FileError>("Plug3DIO", 61);
    // Full double precision: the writer keeps what it can of it.
    format.write(path, data.master, data.ambient, data.features, 17, true);
}

namespace qor {

void Plug3DIO::read_file(const std::string& path, master_t& master, ambient_flow<double>& flow,
                         mesh_features<double>& features) const {
    plg3dFormatInfo format;
    // An empty path has no extension and so throws here too; a missing file is left to the read
    // function.
    if (!format_for(path, false, format))
        raise<FileError>("Plug3DIO", 74);
    format.read(path, master, flow, features);
}

} // namespace qor
