/*
 * Reads a VRML file through zVRMLReader, with anything thrown on the way raised again as one
 * FileError of the plug-in.
 */
#include "wenlo/io_wenlo.h"

#include "api/generic_error.h"
#include "api_convert/vrml_reader.h"
#include "ui/cursor.h"

void read_vrml(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
               qor::ambient_flow<double> &, qor::mesh_features<double> &) {
    try {
        ui::wait_cursor wait;
        zVRMLReader reader;
        reader.read(path, master);
    } catch (...) {
        qor::raise<qor::FileError>("IO_wenlo", 19);
    }
}
