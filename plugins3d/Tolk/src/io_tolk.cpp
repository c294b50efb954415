/*
 * Joins the two functions of the plug-in's record to the XML writer and reader; the writer's
 * precision and notation parameters stay unnamed because they are ignored.
 */
#include "tolk/io_tolk.h"

#include "api/field_xml.h"

void write_tolk(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
                qor::ambient_flow<double> &flow, qor::mesh_features<double> &features, int, bool) {
    qor::write_field_xml(path, master, flow, features, 6, std::ios_base::fixed);
}

void read_tolk(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
               qor::ambient_flow<double> &flow, qor::mesh_features<double> &features) {
    read_field_xml(path, master, flow, features);
}
