/*
 * Reads an STL file through zSTLReader and turns anything thrown on the way into one FileError of
 * the plug-in.
 */
#include "ublo/io_ublo.h"

#include "api/generic_error.h"
#include "api_convert/stl_reader.h"
#include "ui/cursor.h"

void read_stl(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
              qor::ambient_flow<double> &, qor::mesh_features<double> &) {
    try {
        ui::wait_cursor wait;
        zSTLReader reader;
        reader.read(path, master);
    } catch (...) {
        qor::raise<qor::FileError>("IO_ublo", 19);
    }
}
